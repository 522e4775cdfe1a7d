#pragma once
// The install referrer: the text the store (or, on the desktop, the installer) hands over about where the
// install came from. Asked for once, by the preloader of a new player.
//
// Threading: the callback comes once, on any thread, possibly before fetchInstallReferrer() returns;
// callers that touch objects hop to the frame loop themselves.

#include <functional>
#include <string>

namespace platform {

struct InstallReferrerResult {
    std::string InstallReferrer;  // the referrer text; empty on error
    std::string Error;            // empty on success
    bool IsException = false;     // the fetch broke down, as opposed to the service having no referrer

    bool operator==(const InstallReferrerResult&) const = default;
};

class InstallReferrerProvider {
public:
    virtual ~InstallReferrerProvider() = default;
    virtual void fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) = 0;
};

}  // namespace platform
