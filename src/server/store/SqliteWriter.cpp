// The SQLite store's one writer thread: callers queue their write jobs, the writer runs whatever is waiting
// as one transaction and commits it, and then wakes the batch's callers together.
#include "server/store/SqliteConnection.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace GameServer {

namespace {

// Batch numbers wrap; a batch is done once the last done of its parity is not behind it.
bool Reached(std::uint32_t done, std::uint32_t batch) {
    return static_cast<std::int32_t>(done - batch) >= 0;
}

// Sleeps while `word` holds `seen`. The standard library's wait first spins and yields the processor a few
// times, which a caller waiting a whole batch only spends switching threads.
void SleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
#if defined(__linux__)
    static_assert(sizeof(word) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr,
            0);
#else
    word.wait(seen, std::memory_order_acquire);
#endif
}

void WakeAll(std::atomic<std::uint32_t>& word) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
#else
    word.notify_all();
#endif
}

} // namespace

void SqliteStore::Submit(WriteJob& job) {
    {
        std::lock_guard lock(_queueMutex);
        job.batch = _nextBatch + static_cast<std::uint32_t>(_queue.size() / kMaxBatch);
        _queue.push_back(&job);
        if (_queue.size() == 1) _writerWake.notify_one();
    }
    std::atomic<std::uint32_t>& done = _doneBatch[job.batch & 1];
    for (std::uint32_t seen = done.load(std::memory_order_acquire); !Reached(seen, job.batch);
         seen = done.load(std::memory_order_acquire)) {
        SleepWhile(done, seen);
    }
}

// The one thread that writes: while writes keep coming it goes from batch to batch without sleeping, so
// no batch waits for a thread to be woken to lead it.
void SqliteStore::WriteLoop() {
    std::unique_lock lock(_queueMutex);
    for (;;) {
        _writerWake.wait(lock, [this] { return !_holdWrites && (_writerStopping || !_queue.empty()); });
        if (_queue.empty()) return; // stopping, and nothing is left to write
        const std::size_t take = std::min(_queue.size(), kMaxBatch);
        std::vector<WriteJob*> batch(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(take));
        _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(take));
        const std::uint32_t number = _nextBatch++;
        _writerBusy = true;
        lock.unlock();
        RunBatch(batch);
        // Done with the batch's jobs: their callers may return. One system call wakes them all, and
        // the batch queued behind sleeps on the other word.
        std::atomic<std::uint32_t>& done = _doneBatch[number & 1];
        done.store(number, std::memory_order_release);
        WakeAll(done);
        lock.lock();
        _writerBusy = false;
        if (_holdWrites) _writerIdle.notify_all();
    }
}

// Called by SQLite on the writer's thread after each commit, with the pages now in the log. While the
// checkpointer is not running (before the first migration, or if its connection failed) this is where
// SQLite's own checkpoint would run, so it runs here.
int SqliteStore::OnLogCommit(void* store, sqlite3* db, const char* name, int frames) {
    auto& self = *static_cast<SqliteStore*>(store);
    self._logFrames.store(frames, std::memory_order_relaxed);
    constexpr int kOwnCheckpointFrames = 1000; // SQLite's default
    if (!self._checkpointerRunning && frames >= kOwnCheckpointFrames) sqlite3_wal_checkpoint(db, name);
    return SQLITE_OK;
}

void SqliteStore::RunBatch(const std::vector<WriteJob*>& batch) {
    auto asError = [](const SQLite::Exception& e) { return std::make_exception_ptr(StoreFault(e)); };
    // The jobs still to be committed. A job that fails before changing anything is left out and the
    // others go on; when its changes must be undone, or SQLite loses the whole transaction (a full disk
    // may do that), the failed job keeps its error and the rest run again in a new transaction, so none
    // is answered as done unless its rows were committed. Each round drops at least one job, so this ends.
    std::vector<WriteJob*> pending = batch;
    auto failAll = [&](const std::exception_ptr& error) {
        for (WriteJob* job : pending) {
            if (!job->error) job->error = error;
        }
    };
    try {
        if (!_writer) {
            _writer = std::make_unique<Connection>(_options, true);
            sqlite3_wal_hook(_writer->db.getHandle(), &SqliteStore::OnLogCommit, this);
        }
        Connection& c = *_writer;
        // The checkpointer has not kept up (a burst the disk cannot copy back as fast, or a reader that
        // stayed on the log): the writer empties the log itself before it writes on, so the log never
        // passes its cap. Readers on the log are waited for under the connection's busy time-out.
        if (_logFrames.load(std::memory_order_relaxed) >= _options.logCapFrames &&
            sqlite3_wal_checkpoint_v2(c.db.getHandle(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr,
                                      nullptr) == SQLITE_OK) {
            _logFrames = 0;
        }
#if defined(FB_STORE_FAULTS)
        StoreFaultHook hook;
        {
            std::lock_guard lock(_faultMutex);
            hook = _faultHook;
        }
#endif
        while (!pending.empty()) {
            try {
                c.Use("BEGIN IMMEDIATE").exec();
            } catch (const SQLite::Exception& e) {
                c.ResetAll();
                failAll(asError(e));
                return;
            }
#if defined(FB_STORE_FAULTS)
            ++_batches;
#endif
            bool transactionLost = false;
            sqlite3* handle = c.db.getHandle();
            for (WriteJob* job : pending) {
                // A job that fails before it changed a row is simply left out. One that fails later is
                // undone: within its savepoint when it has one (schema changes, which no row count shows),
                // else by running the batch again without it, which is rare enough to cost less than a
                // savepoint around every job.
                const sqlite3_int64 changesBefore = sqlite3_total_changes64(handle);
                try {
                    if (job->savepoint) c.Use("SAVEPOINT job").exec();
#if defined(FB_STORE_FAULTS)
                    {
                        // Only the job's own statements are counted, not the savepoint around them.
                        struct Arm {
                            Connection& c;
                            ~Arm() { c.faultHook = nullptr; }
                        } arm{c};
                        if (hook) {
                            c.faultHook = &hook;
                            c.faultPoint = StoreStatement{job->label, job->account, 0, {}, _batches};
                        }
                        job->run(c);
                    }
#else
                    job->run(c);
#endif
                    c.ResetAll();
                    if (job->savepoint) c.Use("RELEASE job").exec();
                } catch (...) {
                    try {
                        throw;
                    } catch (const SQLite::Exception& e) {
                        job->error = asError(e);
                    } catch (...) {
                        job->error = std::current_exception();
                    }
                    c.ResetAll();
                    const bool undone = sqlite3_get_autocommit(handle) == 0 &&
                                        (job->savepoint ? c.db.tryExec("ROLLBACK TO job") == SQLITE_OK &&
                                                              c.db.tryExec("RELEASE job") == SQLITE_OK
                                                        : sqlite3_total_changes64(handle) == changesBefore);
                    if (!undone) {
                        transactionLost = true;
                        break;
                    }
                }
            }
            if (transactionLost) {
                c.db.tryExec("ROLLBACK");
                std::erase_if(pending, [](WriteJob* job) { return job->error != nullptr; });
                continue;
            }
            try {
                c.Use("COMMIT").exec();
                c.ResetAll();
            } catch (const SQLite::Exception& e) {
                c.ResetAll();
                c.db.tryExec("ROLLBACK");
                failAll(asError(e));
            }
            return;
        }
    } catch (...) {
        failAll(std::current_exception());
    }
}

} // namespace GameServer
