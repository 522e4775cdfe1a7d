#pragma once
// The advertising-id provider of tests: answers with the result the test set, at once, from a thread of
// its own, or never. Thread-safe.

#include <mutex>
#include <thread>
#include <vector>

#include "platform/adid/AdvertisingIdProvider.h"

namespace platform {

class ScriptedAdvertisingId final : public AdvertisingIdProvider {
public:
    enum class Answer { Immediately, OwnThread, Never };

    explicit ScriptedAdvertisingId(AdvertisingIdResult result = {"00000000-0000-4000-8000-000000000000", true, {}},
                                   Answer answer = Answer::Immediately);
    ~ScriptedAdvertisingId() override;
    ScriptedAdvertisingId(const ScriptedAdvertisingId&) = delete;
    ScriptedAdvertisingId& operator=(const ScriptedAdvertisingId&) = delete;

    void setResult(AdvertisingIdResult result, Answer answer = Answer::Immediately);
    void requestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done) override;

    [[nodiscard]] int requests() const;
    // Joins the answering threads.
    void waitForAnswers();

private:
    mutable std::mutex mutex_;
    AdvertisingIdResult result_;
    Answer answer_;
    int requests_ = 0;
    std::vector<std::thread> answerers_;
};

}  // namespace platform
