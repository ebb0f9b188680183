// The main-thread dispatcher: posts from many threads run on the loop, each thread's in its own order.
#include "core/MainThreadDispatcher.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadDispatcher, RunsPostsFromManyThreadsInPostingOrder) {
    Core::MainThreadDispatcher dispatcher;
    constexpr int kThreads = 8;
    constexpr int kPosts = 500;
    // Touched only by the actions, which all run on this thread.
    std::vector<std::pair<int, int>> ran;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&dispatcher, &ran, t] {
            for (int i = 0; i < kPosts; ++i)
                dispatcher.Post([&ran, t, i] { ran.emplace_back(t, i); });
        });
    }
    std::size_t total = 0;
    // Drain while the workers are still posting, as frames would.
    while (total < kThreads * kPosts) {
        total += dispatcher.RunPending();
        std::this_thread::yield();
    }
    for (auto& worker : workers)
        worker.join();

    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kPosts));
    std::vector<int> next(kThreads, 0);
    for (const auto& [thread, index] : ran)
        EXPECT_EQ(index, next[thread]++) << "thread " << thread;
}

TEST(MainThreadDispatcher, PostsMadeWhileRunningWaitAndAThrowLosesNothing) {
    Core::MainThreadDispatcher dispatcher;
    std::vector<int> ran;
    dispatcher.Post([&] {
        ran.push_back(1);
        dispatcher.Post([&] { ran.push_back(4); });
    });
    dispatcher.Post([] { throw std::runtime_error("bad completion"); });
    dispatcher.Post([&] { ran.push_back(2); });
    dispatcher.Post([&] { ran.push_back(3); });
    dispatcher.Post(nullptr);

    EXPECT_THROW(dispatcher.RunPending(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(dispatcher.PendingCount(), 3u);
    EXPECT_EQ(dispatcher.RunPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(dispatcher.RunPending(), 0u);
}

} // namespace
