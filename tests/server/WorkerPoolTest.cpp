// The worker pool's shares: one owner's jobs that wait on something (a player's turn at the store) keep
// at most their share of the threads, so other owners' jobs still run; held-back jobs run in order and
// are not lost when the pool stops.
#include "server/api/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace GameServer::Test {
namespace {

// A liveness bound for waits on other threads, never a timing assertion.
constexpr auto kPatience = std::chrono::seconds(60);

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void Open() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

template <typename Pred> bool WaitFor(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(WorkerPoolTest, OneOwnersWaitingJobsLeaveTheOtherThreadsToOthers) {
    Gate gate;
    std::atomic<int> running{0}, mostAtOnce{0}, othersDone{0};
    std::mutex orderMutex;
    std::vector<int> order;
    {
        WorkerPool pool(4, 100, 2);
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(pool.TryQueue(
                [&, i] {
                    const int now = ++running;
                    for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                    }
                    {
                        const std::lock_guard lock(orderMutex);
                        order.push_back(i);
                    }
                    gate.Wait();
                    --running;
                },
                7));
        }
        ASSERT_TRUE(pool.TryQueue([&] { ++othersDone; }, 9));
        ASSERT_TRUE(pool.TryQueue([&] { ++othersDone; }));
        EXPECT_TRUE(WaitFor([&] { return othersDone == 2; })) << "one owner's jobs held every thread";
        EXPECT_LE(mostAtOnce.load(), 2);
        {
            // The owner's first two are the ones running; the rest wait their turn.
            const std::lock_guard lock(orderMutex);
            ASSERT_EQ(order.size(), 2u);
            EXPECT_EQ(std::min(order[0], order[1]), 0);
            EXPECT_EQ(std::max(order[0], order[1]), 1);
        }
        gate.Open();
        pool.Stop(); // the held-back jobs still run
    }
    EXPECT_EQ(order.size(), 10u);
}

TEST(WorkerPoolTest, HeldBackJobsCountAgainstTheQueueLimit) {
    Gate gate;
    std::atomic<bool> started{false};
    WorkerPool pool(1, 3, 1);
    ASSERT_TRUE(pool.TryQueue([&] {
        started = true;
        gate.Wait();
    }));
    ASSERT_TRUE(WaitFor([&] { return started.load(); })); // the one thread is taken
    EXPECT_TRUE(pool.TryQueue([] {}, 5));                 // queued
    EXPECT_TRUE(pool.TryQueue([] {}, 5));                 // held back
    EXPECT_TRUE(pool.TryQueue([] {}, 5));                 // held back
    EXPECT_FALSE(pool.TryQueue([] {}, 5));
    EXPECT_FALSE(pool.TryQueue([] {}));
    gate.Open();
}

} // namespace
} // namespace GameServer::Test
