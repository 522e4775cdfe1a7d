#pragma once
// The device's advertising identifier, asked for asynchronously as the mobile engines do.
//
// Threading: the callback comes on any thread, possibly before requestAdvertisingId() returns (the desktop
// provider answers at once); callers that touch objects hop to the frame loop themselves.

#include <functional>
#include <string>

namespace platform {

struct AdvertisingIdResult {
    std::string id;  // empty when unknown
    bool trackingEnabled = false;
    std::string error;  // empty on success

    bool operator==(const AdvertisingIdResult&) const = default;
};

class AdvertisingIdProvider {
public:
    virtual ~AdvertisingIdProvider() = default;
    virtual void requestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done) = 0;
};

}  // namespace platform
