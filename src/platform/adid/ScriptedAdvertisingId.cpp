/*
 * Plays back a preset advertising-id result and counts the requests, with one mutex guarding the
 * result, answer mode, counter and thread list.
 */
#include "platform/adid/ScriptedAdvertisingId.h"

namespace platform {

ScriptedAdvertisingId::ScriptedAdvertisingId(AdvertisingIdResult result, Answer answer)
    : result_(std::move(result)), answer_(answer) {}

// Destroying a std::thread that is still joinable ends the program, so the answers are waited for
// first.
ScriptedAdvertisingId::~ScriptedAdvertisingId() {
    waitForAnswers();
}

void ScriptedAdvertisingId::setResult(AdvertisingIdResult result, Answer answer) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    answer_ = answer;
}

void ScriptedAdvertisingId::requestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done) {
    AdvertisingIdResult result;
    Answer answer;
    {
        // Copies are taken under the lock and the callback runs without it, so it may call back
        // into this object.
        std::lock_guard lock(mutex_);
        ++requests_;
        result = result_;
        answer = answer_;
    }
    if (answer == Answer::Never || !done) return;
    if (answer == Answer::Immediately) {
        done(result);
        return;
    }
    std::lock_guard lock(mutex_);
    answerers_.emplace_back([done = std::move(done), result = std::move(result)] { done(result); });
}

int ScriptedAdvertisingId::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedAdvertisingId::waitForAnswers() {
    std::vector<std::thread> answerers;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that joining happens unlocked; an answering callback that needs the mutex
        // would otherwise deadlock.
        answerers.swap(answerers_);
    }
    for (auto& answerer : answerers) answerer.join();
}

}  // namespace platform
