// Several analytics backends as one: every call to each, in order, and one dependency answer.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/analytics/TeeAnalytics.h"

using namespace platform;

namespace {

// The tee owns both backends; first and second only look into it and are valid as long as tee
// lives.
struct Pair {
    std::unique_ptr<TeeAnalytics> tee;
    ScriptedAnalytics* first = nullptr;
    ScriptedAnalytics* second = nullptr;
};

// The plain pointers are taken before the moves, because a and b are null afterwards. The order in
// the vector makes first the backend that is called first.
Pair makePair() {
    auto a = std::make_unique<ScriptedAnalytics>();
    auto b = std::make_unique<ScriptedAnalytics>();
    Pair p{nullptr, a.get(), b.get()};
    std::vector<std::unique_ptr<AnalyticsBackend>> both;
    both.push_back(std::move(a));
    both.push_back(std::move(b));
    p.tee = std::make_unique<TeeAnalytics>(std::move(both));
    return p;
}

TEST(TeeAnalytics, EveryCallGoesToEachBackend) {
    Pair p = makePair();
    p.tee->setUserProperty("CurrentLevel", "2");
    p.tee->setUserId("P1");
    p.tee->logEvent("LevelStart", {AnalyticsParam::integer("level", 2)});
    p.tee->setCollectionEnabled(false);
    EXPECT_EQ(p.first->calls(), p.second->calls());
    // Two empty records would also be equal, so the count shows that the four calls arrived.
    EXPECT_EQ(p.first->calls().size(), 4u);
    EXPECT_FALSE(p.second->collectionEnabled());
}

// The second backend answers from a thread of its own.
TEST(TeeAnalyticsThreaded, AnswersOnceWhenAllHaveAnsweredAvailableWhenAnyIs) {
    struct Case {
        DependencyStatus first;
        DependencyStatus second;
        DependencyStatus answer;
    };
    // One available backend is enough for the answer Available; it is Unavailable only when both
    // are. The two mixed rows show that the order of the backends does not matter.
    const std::vector<Case> cases = {
        {DependencyStatus::Available, DependencyStatus::Available, DependencyStatus::Available},
        {DependencyStatus::Unavailable, DependencyStatus::Available, DependencyStatus::Available},
        {DependencyStatus::Available, DependencyStatus::Unavailable, DependencyStatus::Available},
        {DependencyStatus::Unavailable, DependencyStatus::Unavailable, DependencyStatus::Unavailable},
    };
    for (const Case& c : cases) {
        Pair p = makePair();
        p.first->setDependencyStatus(c.first, ScriptedAnalytics::Answer::Immediately);
        // Holds the second answer back, so that an answer given after the first backend alone
        // would be caught.
        p.second->setDependencyStatus(c.second, ScriptedAnalytics::Answer::Never);
        int answers = 0;
        std::optional<DependencyStatus> status;
        p.tee->checkDependencies([&](DependencyStatus s) {
            ++answers;
            status = s;
        });
        EXPECT_EQ(answers, 0) << "the second has not answered yet";
        // Starts a second check, this time with an answer from the other thread. The first check
        // stays unanswered, so the total below is 1 and not 2.
        p.second->setDependencyStatus(c.second, ScriptedAnalytics::Answer::OwnThread);
        p.tee->checkDependencies([&](DependencyStatus s) {
            ++answers;
            status = s;
        });
        // Must come before the reads below: answers and status are plain variables that the
        // callback may write on the second backend's thread.
        p.second->waitForAnswer();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(status, c.answer);
    }
}

}  // namespace
