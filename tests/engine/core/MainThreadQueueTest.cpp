/*
 * Tests a queue that takes jobs from any thread and runs them on the thread that calls drain(). A
 * drain runs the jobs queued when it starts, in posting order, and survives a job that throws. The
 * threaded tests check that no post is lost or doubled, and that waiting for a job blocks without
 * consuming it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/Log.h"

using namespace engine;

TEST(MainThreadQueue, RunsInOrderAndLeavesJobsPostedWhileDrainingForNextTime) {
    MainThreadQueue queue;
    std::vector<int> ran;
    // A std::function, not auto, because the lambda has to name itself in order to post itself
    // again.
    std::function<void()> repost = [&] {
        ran.push_back(0);
        queue.post(repost);  // would never let the frame go on if drained in the same call
    };
    queue.post([&] { ran.push_back(1); });
    queue.post(repost);
    queue.post([&] { ran.push_back(2); });
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(queue.pending(), 1u);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(ran.size(), 4u);
}

TEST(MainThreadQueue, ThrowingJobIsLoggedAndTheRestStillRun) {
    ScopedLogCapture capture;
    MainThreadQueue queue;
    int after = 0;
    queue.post([] { throw std::runtime_error("bad job"); });
    queue.post([&] { ++after; });
    queue.drain();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(capture->contains("bad job"));
}

TEST(MainThreadQueueThreaded, EveryPostRunsOnceInPerThreadOrder) {
    constexpr int kThreads = 8;
    constexpr int kPosts = 10000;
    MainThreadQueue queue;
    std::vector<std::vector<int>> seen(kThreads);  // touched by jobs only, so by this thread only
    // Raised by each poster after its last post, so the loop below keeps draining while posts are
    // still coming in.
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) queue.post([&seen, t, i] { seen[t].push_back(i); });
            finished.fetch_add(1);
        });
    std::size_t drains = 0;
    while (finished.load() < kThreads) {
        queue.drain();
        ++drains;
        std::this_thread::yield();
    }
    for (auto& p : posters) p.join();
    // Picks up jobs posted after the loop's last drain; once the posters are joined no more can
    // arrive.
    queue.drain();
    EXPECT_GT(drains, 0u);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPosts)) << "thread " << t;
        for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(MainThreadQueueThreaded, WaitingForAJobReturnsWhenAnotherThreadPostsOneAndNotBefore) {
    MainThreadQueue queue;
    EXPECT_FALSE(queue.waitForJob(std::chrono::milliseconds(5)));  // nothing comes
    std::atomic<bool> posting{false};
    std::thread poster([&] {
        // Late enough that a wait which did not block would be over long before.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Set before the post, so a wait that returned early would find it still false.
        posting = true;
        queue.post([] {});
    });
    // The 30 seconds are only a ceiling against hanging; the wait should end with the post, after
    // about 30 milliseconds.
    const bool queued = queue.waitForJob(std::chrono::seconds(30));
    EXPECT_TRUE(posting.load());
    EXPECT_TRUE(queued);
    EXPECT_EQ(queue.pending(), 1u);
    poster.join();
    EXPECT_TRUE(queue.waitForJob(std::chrono::milliseconds(0)));  // still queued: the wait takes nothing
    EXPECT_EQ(queue.drain(), 1u);
}
