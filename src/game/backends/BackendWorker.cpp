/*
 * Runs queued jobs one at a time on a single thread, with one mutex guarding both the queue and
 * the stop flag.
 */
#include "game/backends/BackendWorker.h"

#include <utility>

namespace Varnel::Web {

BackendWorker::BackendWorker() : _thread([this] { Run(); }) {}

BackendWorker::~BackendWorker() {
    Stop();
    _thread.join();
}

void BackendWorker::Stop() {
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
}

void BackendWorker::Queue(Job job) {
    {
        const std::lock_guard lock(_mutex);
        if (_stopping) return;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void BackendWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs without the lock, so a long job holds up neither Queue nor Stop, and a job may
        // queue another. Jobs must not throw: an exception leaving the thread ends the process.
        job();
    }
}

} // namespace Varnel::Web
