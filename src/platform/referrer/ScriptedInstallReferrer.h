#pragma once
// The install referrer of tests: answers with the result the test set, at once, from a thread of its own,
// or never. Thread-safe.

#include <mutex>
#include <thread>
#include <vector>

#include "platform/referrer/InstallReferrerProvider.h"

namespace platform {

class ScriptedInstallReferrer final : public InstallReferrerProvider {
public:
    enum class Answer { Immediately, OwnThread, Never };

    explicit ScriptedInstallReferrer(InstallReferrerResult result = {}, Answer answer = Answer::Immediately);
    ~ScriptedInstallReferrer() override;
    ScriptedInstallReferrer(const ScriptedInstallReferrer&) = delete;
    ScriptedInstallReferrer& operator=(const ScriptedInstallReferrer&) = delete;

    [[nodiscard]] static InstallReferrerResult referrer(std::string text);
    [[nodiscard]] static InstallReferrerResult error(std::string error, bool isException = false);

    void setResult(InstallReferrerResult result, Answer answer = Answer::Immediately);
    void fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) override;

    [[nodiscard]] int fetches() const;
    // Joins the answering threads.
    void waitForAnswers();

private:
    mutable std::mutex mutex_;
    InstallReferrerResult result_;
    Answer answer_;
    int fetches_ = 0;
    std::vector<std::thread> answerers_;
};

}  // namespace platform
