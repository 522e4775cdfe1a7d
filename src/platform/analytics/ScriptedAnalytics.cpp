/*
 * Records calls in one list and answers dependency checks from a script, with its state behind one
 * mutex. The logging calls go through record(), which stamps the collection switch on them.
 * events(), eventNames() and userProperty() read that list, so clear() empties them but leaves the
 * switch and the check count. Callbacks and joins run without the mutex held, so an answer may
 * call back into this object.
 */
#include "platform/analytics/ScriptedAnalytics.h"

namespace platform {

ScriptedAnalytics::~ScriptedAnalytics() {
    // A std::thread still joinable when destroyed ends the program, so the answering threads are
    // joined first.
    waitForAnswer();
}

void ScriptedAnalytics::setDependencyStatus(DependencyStatus status, Answer answer) {
    std::lock_guard lock(mutex_);
    status_ = status;
    answer_ = answer;
}

void ScriptedAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    DependencyStatus status;
    Answer answer;
    {
        // The script is copied here so that the answer below runs without the mutex, which is not
        // recursive.
        std::lock_guard lock(mutex_);
        ++checks_;
        status = status_;
        answer = answer_;
    }
    switch (answer) {
        case Answer::Immediately:
            if (done) done(status);
            return;
        case Answer::Never:
            return;
        case Answer::OwnThread: {
            // Held until the id is stored, so an answer that asks for answerThreadId() waits until
            // it is set.
            std::lock_guard lock(mutex_);
            answerers_.emplace_back([done = std::move(done), status] {
                if (done) done(status);
            });
            answerThreadId_ = answerers_.back().get_id();
            return;
        }
    }
}

void ScriptedAnalytics::setCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    collectionEnabled_ = enabled;
    // Pushed here since record() would lock the mutex again; the entry carries the new switch
    // value.
    calls_.push_back({AnalyticsCall::Kind::Collection, {}, {}, enabled ? "true" : "false", enabled});
}

void ScriptedAnalytics::logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) {
    record({AnalyticsCall::Kind::Event, std::string(name), params, {}, true});
}

void ScriptedAnalytics::setUserProperty(std::string_view name, std::string_view value) {
    record({AnalyticsCall::Kind::UserProperty, std::string(name), {}, std::string(value), true});
}

void ScriptedAnalytics::setUserId(std::string_view id) {
    record({AnalyticsCall::Kind::UserId, {}, {}, std::string(id), true});
}

void ScriptedAnalytics::record(AnalyticsCall call) {
    std::lock_guard lock(mutex_);
    call.collectionEnabled = collectionEnabled_;
    calls_.push_back(std::move(call));
}

std::vector<AnalyticsCall> ScriptedAnalytics::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<AnalyticsCall> ScriptedAnalytics::events() const {
    auto all = calls();
    std::erase_if(all, [](const AnalyticsCall& c) { return c.kind != AnalyticsCall::Kind::Event; });
    return all;
}

std::vector<std::string> ScriptedAnalytics::eventNames() const {
    std::vector<std::string> names;
    for (const auto& call : events()) names.push_back(call.name);
    return names;
}

std::optional<std::string> ScriptedAnalytics::userProperty(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->kind == AnalyticsCall::Kind::UserProperty && it->name == name) return it->value;
    }
    return std::nullopt;
}

bool ScriptedAnalytics::collectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collectionEnabled_;
}

int ScriptedAnalytics::dependencyChecks() const {
    std::lock_guard lock(mutex_);
    return checks_;
}

void ScriptedAnalytics::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::thread::id ScriptedAnalytics::answerThreadId() const {
    std::lock_guard lock(mutex_);
    return answerThreadId_;
}

void ScriptedAnalytics::waitForAnswer() {
    std::vector<std::thread> answerers;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the mutex but joined without it, since an answer may need it to log. An
        // answering thread must not call this, as it cannot join itself.
        answerers.swap(answerers_);
    }
    for (auto& answerer : answerers) answerer.join();
}

}  // namespace platform
