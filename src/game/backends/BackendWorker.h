// One worker thread that runs jobs in the order they were queued: the real backends send every request
// through one, so replies come back in the order the game sent them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Varnel::Web {

class BackendWorker {
public:
    using Job = std::function<void()>;

    BackendWorker();
    // Finishes the job in hand; jobs still queued are dropped.
    ~BackendWorker();
    BackendWorker(const BackendWorker&) = delete;
    BackendWorker& operator=(const BackendWorker&) = delete;

    // Any thread. Jobs queued after Stop are dropped.
    void Queue(Job job);
    // Takes no further job: the one in hand finishes, the queued ones are dropped. The destructor joins.
    void Stop();

private:
    void Run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    // Last, so it starts once everything above exists.
    std::thread _thread;
};

} // namespace Varnel::Web
