/*
 * Plays back a stored result in the chosen manner. Each fetch is counted and takes its own copy of
 * the result under the mutex, so a later setResult() affects only later fetches.
 */
#include "platform/referrer/ScriptedInstallReferrer.h"

#include <utility>

namespace platform {

ScriptedInstallReferrer::ScriptedInstallReferrer(InstallReferrerResult result, Answer answer)
    : result_(std::move(result)), answer_(answer) {}

ScriptedInstallReferrer::~ScriptedInstallReferrer() {
    // Destroying a std::thread that is still joinable would end the program.
    waitForAnswers();
}

InstallReferrerResult ScriptedInstallReferrer::referrer(std::string text) {
    return InstallReferrerResult{std::move(text), {}, false};
}

InstallReferrerResult ScriptedInstallReferrer::error(std::string error, bool isException) {
    return InstallReferrerResult{{}, std::move(error), isException};
}

void ScriptedInstallReferrer::setResult(InstallReferrerResult result, Answer answer) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    answer_ = answer;
}

void ScriptedInstallReferrer::fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) {
    InstallReferrerResult result;
    {
        std::lock_guard lock(mutex_);
        ++fetches_;
        result = result_;
        switch (answer_) {
            case Answer::Never:
                return;
            case Answer::OwnThread:
                // The thread owns its callback and result, so it needs neither the mutex nor this
                // object's fields.
                answerers_.emplace_back([done = std::move(done), result = std::move(result)] { done(result); });
                return;
            case Answer::Immediately:
                break;
        }
    }
    // Called with the mutex released, so the callback may itself call setResult() or fetches()
    // without deadlock.
    done(result);
}

int ScriptedInstallReferrer::fetches() const {
    std::lock_guard lock(mutex_);
    return fetches_;
}

void ScriptedInstallReferrer::waitForAnswers() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined outside it, since a callback still running may need
        // the mutex to finish.
        threads.swap(answerers_);
    }
    for (std::thread& t : threads) t.join();
}

}  // namespace platform
