#pragma once
// The analytics backend of tests: records every call in order, and answers the dependency check with
// the scripted status — at once, or from a thread of its own to test the hop to the frame loop.
//
// Unlike the desktop backend it records calls whatever the collection switch says, so that tests can
// see what the game sent while collection was off; `collectionEnabled` on each record tells.
//
// Thread-safety: every operation is safe from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"

namespace platform {

struct AnalyticsCall {
    enum class Kind { Event, UserProperty, UserId, Collection };
    Kind kind = Kind::Event;
    std::string name;                    // event or property name
    std::vector<AnalyticsParam> params;  // events
    std::string value;                   // property value, user id, or "true"/"false" for collection
    bool collectionEnabled = true;       // the switch at the time of the call

    bool operator==(const AnalyticsCall&) const = default;
};

class ScriptedAnalytics final : public AnalyticsBackend {
public:
    enum class Answer { Immediately, OwnThread, Never };

    ScriptedAnalytics() = default;
    ~ScriptedAnalytics() override;
    ScriptedAnalytics(const ScriptedAnalytics&) = delete;
    ScriptedAnalytics& operator=(const ScriptedAnalytics&) = delete;

    void setDependencyStatus(DependencyStatus status, Answer answer = Answer::Immediately);

    void checkDependencies(std::function<void(DependencyStatus)> done) override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) override;
    void setUserProperty(std::string_view name, std::string_view value) override;
    void setUserId(std::string_view id) override;

    [[nodiscard]] std::vector<AnalyticsCall> calls() const;
    [[nodiscard]] std::vector<AnalyticsCall> events() const;
    // Names of the events, in order.
    [[nodiscard]] std::vector<std::string> eventNames() const;
    // The last value set for the property, if any.
    [[nodiscard]] std::optional<std::string> userProperty(std::string_view name) const;
    [[nodiscard]] bool collectionEnabled() const;
    [[nodiscard]] int dependencyChecks() const;
    void clear();

    // Own-thread answers: the id of the thread that answered last, and joining them all.
    [[nodiscard]] std::thread::id answerThreadId() const;
    void waitForAnswer();

private:
    void record(AnalyticsCall call);

    mutable std::mutex mutex_;
    std::vector<AnalyticsCall> calls_;
    DependencyStatus status_ = DependencyStatus::Available;
    Answer answer_ = Answer::Immediately;
    bool collectionEnabled_ = true;
    int checks_ = 0;
    std::vector<std::thread> answerers_;
    std::thread::id answerThreadId_;
};

}  // namespace platform
