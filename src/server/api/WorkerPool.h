// A fixed set of threads for the request work that may block on the store, so the HTTP layer's I/O
// threads never wait for a database.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace GameServer {

class WorkerPool {
public:
    using Job = std::function<void()>;

    WorkerPool(std::size_t threads, std::size_t maxQueued);
    // Finishes every job queued (Stop first to drop none); joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool stopping: the caller answers "busy" itself.
    bool TryQueue(Job job);
    // Takes no new jobs; those queued still run. Joins the threads.
    void Stop();

private:
    void Run();

    std::size_t _maxQueued;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace GameServer
