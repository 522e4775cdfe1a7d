#pragma once
// The profile store's contract: a start-up module that loads the profile, and saves it on request.
// DatabaseManagerMobile is the store the game uses.

#include <functional>
#include <string>

#include "game/core/Imodule.h"
#include "game/core/Notification.h"

class DatabaseManager : public Imodule {
public:
    using SuccessCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    Notification<>& OnInit() override { return onInit_; }
    // A store with nothing to load is ready at once; the hub waits for every module's OnInit.
    void init() override { onInit_.raise(); }
    virtual void LoadUserData() {}
    // Every caller passes false and no callbacks; they are part of the contract for stores that report
    // back, and the mobile store uses neither.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): a store that reports back moves them in
    virtual void SaveUserData(bool /*updatePaymentStatus*/, SuccessCallback /*success*/, ErrorCallback /*error*/) {}

protected:
    Notification<> onInit_;
};
