// The main-thread queue: swapped out under the lock, run outside it.
#include "core/MainThreadDispatcher.h"

#include <iterator>
#include <utility>

namespace Core {

void MainThreadDispatcher::Post(Action action) {
    if (!action) return;
    {
        const std::lock_guard lock(_mutex);
        _queue.push_back(std::move(action));
    }
    _posted.notify_one();
}

std::size_t MainThreadDispatcher::RunPending() {
    std::vector<Action> batch;
    {
        const std::lock_guard lock(_mutex);
        batch.swap(_queue);
    }
    std::size_t ran = 0;
    try {
        for (; ran < batch.size(); ++ran)
            batch[ran]();
    } catch (...) {
        // Put back what did not run, ahead of anything posted meanwhile, so nothing is lost or reordered.
        const std::lock_guard lock(_mutex);
        _queue.insert(_queue.begin(),
                      std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(ran) + 1),
                      std::make_move_iterator(batch.end()));
        throw;
    }
    return ran;
}

bool MainThreadDispatcher::WaitForWork(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(_mutex);
    return _posted.wait_until(lock, until, [this] { return !_queue.empty(); });
}

std::size_t MainThreadDispatcher::PendingCount() const {
    const std::lock_guard lock(_mutex);
    return _queue.size();
}

} // namespace Core
