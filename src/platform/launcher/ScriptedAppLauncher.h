#pragma once
// The launcher of tests: records what was asked and answers as scripted. By default no package is
// installed and store addresses open.

#include <set>
#include <string>
#include <vector>

#include "platform/launcher/AppLauncher.h"

namespace platform {

class ScriptedAppLauncher final : public AppLauncher {
public:
    struct Call {
        enum class Kind { LaunchPackage, OpenStoreUrl };
        Kind kind;
        std::string argument;

        bool operator==(const Call&) const = default;
    };

    void setInstalled(const std::string& packageId, bool installed = true);
    void setStoreOpens(bool opens) { storeOpens_ = opens; }

    bool launchPackage(const std::string& packageId) override;
    bool openStoreUrl(const std::string& url) override;

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    std::set<std::string> installed_;
    bool storeOpens_ = true;
    std::vector<Call> calls_;
};

}  // namespace platform
