#pragma once
// The analytics start-up module and the one door every analytics call of the game goes through.
//
// init() asks the backend whether analytics can run; the answer is continued on the frame loop. When it
// is available the module switches collection on and signals. When it is not, the error line is written,
// collection is switched off and the module signals all the same (the hub waits for every module), and
// from then on events, user properties and the user id are dropped here.
//
// LogEvent refreshes the user properties ("CurrentLevel" and one per counter) before every event. The
// profile is a frame-loop object, so it is read only on the frame-loop thread; each such read is kept as
// a snapshot, and a LogEvent from another thread refreshes the properties from that snapshot. Nothing
// but the frame loop ever reads the live counter list.
//
// The statics act on the live manager (the last one made and not yet destroyed) and do nothing when
// there is none.
//
// Threading: construct, init() and destroy on the frame-loop thread; the statics are safe from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "game/analytics/AnalyticsParametr.h"
#include "game/core/Imodule.h"
#include "game/core/Notification.h"
#include "platform/analytics/AnalyticsBackend.h"

namespace engine {
class MainThreadQueue;
}
class UserData;

class FirebaseAnalyticsManager : public Imodule {
public:
    // The player's profile, or none before there is one. Called on the frame-loop thread only.
    using ProfileSource = std::function<UserData*()>;

    // The backend and the queue must outlive the manager.
    FirebaseAnalyticsManager(platform::AnalyticsBackend& backend, engine::MainThreadQueue& mainThread,
                             ProfileSource profile);
    ~FirebaseAnalyticsManager() override;
    FirebaseAnalyticsManager(const FirebaseAnalyticsManager&) = delete;
    FirebaseAnalyticsManager& operator=(const FirebaseAnalyticsManager&) = delete;

    // None until the check has answered.
    std::optional<platform::DependencyStatus> dependencyStatus;
    bool firebaseInitialized = false;

    Notification<>& OnInit() override { return onInit_; }
    void init() override;
    void InitializeFirebase();

    static void LogEvent(std::string_view name, const std::vector<platform::AnalyticsParam>& parameters = {});
    // Straight to the backend, without refreshing the user properties ("install_event").
    static void LogEventWithoutRefresh(std::string_view name);
    static void SetUserProperty(std::string_view name, std::string_view value);
    static void SetUserId(std::string_view id);

    [[nodiscard]] static FirebaseAnalyticsManager* current();

private:
    struct Snapshot {
        std::int32_t level = 1;
        std::vector<AnalyticsParametr> counters;
    };

    void onDependencies(platform::DependencyStatus status);
    void logEvent(std::string_view name, const std::vector<platform::AnalyticsParam>& parameters);
    [[nodiscard]] bool dropping() const { return unavailable_.load(std::memory_order_acquire); }

    platform::AnalyticsBackend& backend_;
    engine::MainThreadQueue& mainThread_;
    ProfileSource profile_;
    const std::thread::id frameLoopThread_;
    Notification<> onInit_;
    std::atomic<bool> unavailable_{false};
    bool checking_ = false;
    std::mutex snapshotMutex_;
    Snapshot snapshot_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    static std::atomic<FirebaseAnalyticsManager*> current_;
};
