// Hands work from worker threads (network, embedded server) to the main loop, which runs it in posting
// order at the start of a frame and, in a window, while a frame waits for its time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Core {

class MainThreadDispatcher {
public:
    using Action = std::function<void()>;

    MainThreadDispatcher() = default;
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    // Any thread. Empty actions are ignored.
    void Post(Action action);
    // Main thread: runs what was posted before the call, in posting order. Actions posted meanwhile wait
    // for the next call. If an action throws, the ones after it stay queued, in order.
    // Returns the number run.
    std::size_t RunPending();
    std::size_t PendingCount() const;
    // Main thread: returns true as soon as something is queued, or false at `until` with nothing queued.
    bool WaitForWork(std::chrono::steady_clock::time_point until);

private:
    mutable std::mutex _mutex;
    std::condition_variable _posted;
    std::vector<Action> _queue;
};

} // namespace Core
