/*
 * Runs queued jobs in order of arrival on threads that start in the constructor and sleep on one
 * condition variable. One mutex guards the queue and the stopping flag, so no job can slip in once
 * Stop has set it.
 */
#include "server/api/WorkerPool.h"

namespace GameServer {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxQueued) : _maxQueued(maxQueued) {
    if (threads == 0) threads = 1;
    _threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        _threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    Stop();
}

bool WorkerPool::TryQueue(Job job) {
    {
        const std::lock_guard lock(_mutex);
        if (_stopping || _jobs.size() >= _maxQueued) return false;
        _jobs.push_back(std::move(job));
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
    for (std::thread& thread : _threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // An empty queue here means stopping; checking it rather than the flag lets queued
            // jobs finish first.
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs with the mutex released, so other threads can queue and take jobs meanwhile.
        job();
    }
}

} // namespace GameServer
