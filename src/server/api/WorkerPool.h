// A fixed set of threads for the request work that may block on the store, so the HTTP layer's I/O
// threads never wait for a database. Jobs may name whose they are (a player): one owner's jobs occupy at
// most a share of the threads, and the rest of its jobs wait apart, in order, until one of its own is
// done, so one player's burst cannot keep every thread waiting on that player while others queue.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace GameServer {

class WorkerPool {
public:
    using Job = std::function<void()>;
    static constexpr std::uint64_t kNoOwner = 0;

    // `ownerShare`: jobs of one owner queued or running at once; 0: a quarter of the threads (at least 1).
    WorkerPool(std::size_t threads, std::size_t maxQueued, std::size_t ownerShare = 0);
    // Finishes every job queued (Stop first to drop none); joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool stopping: the caller answers "busy" itself.
    bool TryQueue(Job job, std::uint64_t owner = kNoOwner);
    // Takes no new jobs; those queued still run. Joins the threads.
    void Stop();

private:
    struct Queued {
        Job job;
        std::uint64_t owner = kNoOwner;
    };
    struct Owner {
        std::size_t admitted = 0; // queued or running
        std::deque<Queued> waiting;
    };
    void Run();

    std::size_t _maxQueued;
    std::size_t _ownerShare;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Queued> _jobs;
    std::size_t _waiting = 0; // jobs held back over their owner's share
    std::unordered_map<std::uint64_t, Owner> _owners;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace GameServer
