/*
 * Runs jobs from one shared queue, while an owner at its share has further jobs parked in a queue
 * of its own. A finishing job passes its place to its owner's next one. One mutex guards the
 * queues and counts, and jobs run outside it. After Stop, threads end only once the shared queue
 * is empty and nothing is parked.
 */
#include "server/api/WorkerPool.h"

#include <algorithm>

namespace GameServer {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxQueued, std::size_t ownerShare)
    : _maxQueued(maxQueued) {
    if (threads == 0) threads = 1;
    // 8 threads give a share of 2, and 3 give 1.
    _ownerShare = ownerShare ? ownerShare : std::max<std::size_t>(1, threads / 4);
    _threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        _threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    Stop();
}

bool WorkerPool::TryQueue(Job job, std::uint64_t owner) {
    {
        const std::lock_guard lock(_mutex);
        if (_stopping || _jobs.size() + _waiting >= _maxQueued) return false;
        if (owner != kNoOwner) {
            Owner& o = _owners[owner];
            if (o.admitted >= _ownerShare) {
                // Needs no wake-up: an owner at its share has a job queued or running, whose end
                // moves this one on.
                o.waiting.push_back({std::move(job), owner});
                ++_waiting;
                return true;
            }
            ++o.admitted;
        }
        _jobs.push_back({std::move(job), owner});
    }
    _wake.notify_one();
    return true;
}

void WorkerPool::Stop() {
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    // A job must not call Stop, as its thread would join itself.
    for (std::thread& thread : _threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::Run() {
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(_mutex);
            // A stopping pool ends once nothing is queued nor held back for an owner.
            _wake.wait(lock, [this] { return !_jobs.empty() || (_stopping && _waiting == 0); });
            if (_jobs.empty()) return;
            next = std::move(_jobs.front());
            _jobs.pop_front();
        }
        next.job();
        if (next.owner == kNoOwner) continue;
        bool woke = false;
        bool ended = false;
        {
            // The owner's next job takes the place this one leaves.
            const std::lock_guard lock(_mutex);
            // The entry exists, because admitted still counts the job just run.
            auto it = _owners.find(next.owner);
            Owner& o = it->second;
            if (!o.waiting.empty()) {
                // Joins the back, behind other owners' jobs; admitted stays unchanged because the
                // place is handed over.
                _jobs.push_back(std::move(o.waiting.front()));
                o.waiting.pop_front();
                --_waiting;
                woke = true;
            } else if (--o.admitted == 0) {
                _owners.erase(it);
            }
            ended = _stopping && _waiting == 0 && _jobs.empty();
        }
        if (woke) _wake.notify_one();
        if (ended) _wake.notify_all(); // threads waiting only for held-back jobs may go
    }
}

} // namespace GameServer
