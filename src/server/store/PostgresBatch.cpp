// Group commit of the PostgreSQL store's player writes. A write joins the node's queue; the first writer
// to find a free batch slot takes the queue's front (up to the batch size) and runs it as one
// transaction, jobs in account order so two nodes' batches always lock rows in the same order and never
// deadlock. Callers hear back only once their batch committed or failed:
// - a job whose row changed meanwhile matched no row and changed nothing: it is retried alone;
// - a job whose statement failed is answered its error, and the others run again in a new transaction;
// - a commit the database refused, or a connection lost before the commit was sent, is known not to
//   have happened: the jobs run again;
// - a connection lost while the commit was on its way leaves the outcome unknown: every job is answered
//   so ("store_unavailable"), and the client's retry with its request id finds the kept reply if it
//   was applied.
#include "server/ServiceError.h"
#include "server/store/PostgresBinding.h"
#include "server/store/PostgresPool.h"
#include "server/store/PostgresStore.h"

#include <algorithm>
#include <optional>
#include <pqxx/pqxx>

namespace GameServer {

using namespace Postgres;

namespace {

// Commits refused by the database (or never sent) that a batch's jobs are run again after.
constexpr int kBatchReruns = 3;
// The bare write's parameters: the account, the version read and the record; the last is text.
constexpr std::size_t kBareParams = 22;

// Appends `text` as one element of an array literal.
void AppendQuoted(std::string& array, std::string_view text) {
    array += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') array += '\\';
        array += c;
    }
    array += '"';
}

void FaultPoint([[maybe_unused]] std::string_view job, [[maybe_unused]] AccountId account) {
#if defined(FB_STORE_FAULTS)
    if (tFault) {
        tFault->point.job = job;
        tFault->point.account = account;
    }
#endif
}

} // namespace

PostgresStore::WriteJob::EOutcome PostgresStore::ExecWrite(pqxx::transaction_base& tx, WriteJob& job) {
    if (job.run) return job.run(tx);
    BeforeStatement(job.statement.c_str());
    const pqxx::result result =
        tx.exec_prepared(job.statement, pqxx::prepare::make_dynamic_params(job.params));
    // The bare UPDATE answers by its row count; the others by their first column.
    const bool bare = job.bare;
    if (!bare && result.empty()) return WriteJob::EOutcome::Missing;
    const std::int64_t rows =
        bare ? static_cast<std::int64_t>(result.affected_rows()) : result[0][0].as<std::int64_t>();
    if (rows == 0) return WriteJob::EOutcome::Conflict;
    if (job.withProfile) job.profile = {result[0][1].as<std::string>(), result[0][2].as<std::string>()};
    return WriteJob::EOutcome::Written;
}

std::size_t PostgresStore::QueuedWrites() {
    const std::lock_guard lock(_batchMutex);
    return _queued.size();
}

void PostgresStore::RunAlone(WriteJob& job) {
    try {
        WithConnection(
            [&](pqxx::connection& db) {
                pqxx::nontransaction tx(db);
                job.outcome = ExecWrite(tx, job);
                return 0;
            },
            job.eventKey, job.account);
    } catch (...) {
        job.outcome = WriteJob::EOutcome::Failed;
        job.error = std::current_exception();
    }
}

void PostgresStore::Submit(WriteJob& job) {
    if (_options.batchSize <= 1) {
        RunAlone(job);
        return;
    }
    std::unique_lock lock(_batchMutex);
    _queued.push_back(&job);
    if (_queued.size() >= _options.batchSize) _gatherWake.notify_all();
    while (job.state != WriteJob::EState::Done) {
        if (job.state != WriteJob::EState::Queued || _batchesRunning >= _options.batchesInFlight) {
            job.wake.wait(lock);
            continue;
        }
        // This caller runs the next batch. While others run, the database is busy anyway: a moment's
        // wait lets more writes share the commit.
        ++_batchesRunning;
        if (_batchesRunning > 1 && _queued.size() < _options.batchSize) {
            _gatherWake.wait_for(lock, _options.batchWait,
                                 [&] { return _queued.size() >= _options.batchSize; });
        }
        const std::size_t take = std::min(_queued.size(), _options.batchSize);
        std::vector<WriteJob*> batch(_queued.begin(), _queued.begin() + static_cast<std::ptrdiff_t>(take));
        _queued.erase(_queued.begin(), _queued.begin() + static_cast<std::ptrdiff_t>(take));
        for (WriteJob* queued : batch)
            queued->state = WriteJob::EState::Running;
        if (!_queued.empty() && _batchesRunning < _options.batchesInFlight)
            _queued.front()->wake.notify_one();
        lock.unlock();
        if (batch.size() == 1) {
            RunAlone(*batch.front());
        } else {
            try {
                RunBatch(batch);
            } catch (...) { // out of memory, say: the jobs still get an answer
                for (WriteJob* failed : batch) {
                    failed->outcome = WriteJob::EOutcome::Failed;
                    failed->error = std::current_exception();
                }
            }
        }
        lock.lock();
        --_batchesRunning;
        for (WriteJob* done : batch) {
            done->state = WriteJob::EState::Done;
            if (done != &job) done->wake.notify_one();
        }
        if (!_queued.empty()) _queued.front()->wake.notify_one();
    }
}

void PostgresStore::RunBatch(std::vector<WriteJob*>& jobs) {
    std::sort(jobs.begin(), jobs.end(),
              [](const WriteJob* a, const WriteJob* b) { return a->account < b->account; });
    // Bare writes of distinct players go as one statement; the rest (and a second write of a player, which
    // must see the first) one statement each.
    std::vector<WriteJob*> rows, single;
    for (WriteJob* job : jobs) {
        const bool repeat = !rows.empty() && rows.back()->account == job->account;
        (job->bare && !repeat ? rows : single).push_back(job);
    }
    int reruns = 0;
    while (!rows.empty() || !single.empty()) {
        WriteJob* failed = nullptr; // the job whose statement failed; the transaction is then void
        std::exception_ptr failure;
        bool rowsFailed = false, commitSent = false, committed = false;
        std::vector<WriteJob::EOutcome> outcomes(single.size(), WriteJob::EOutcome::Failed);
        std::vector<AccountId> written;
        const bool alone = single.empty(); // one statement is its own transaction
        try {
            WithConnection([&](pqxx::connection& db) {
                std::optional<pqxx::work> work;
                std::optional<pqxx::nontransaction> autocommit;
                pqxx::transaction_base& tx =
                    alone ? static_cast<pqxx::transaction_base&>(autocommit.emplace(db)) : work.emplace(db);
                try {
                    if (!rows.empty()) {
                        std::vector<std::string> params(kBareParams);
                        for (std::size_t n = 0; n < kBareParams; ++n) {
                            std::string& array = params[n];
                            array = "{";
                            for (const WriteJob* job : rows) {
                                if (array.size() > 1) array += ',';
                                if (n + 1 == kBareParams) {
                                    AppendQuoted(array, job->params[n]);
                                } else {
                                    array += job->params[n];
                                }
                            }
                            array += '}';
                        }
                        FaultPoint({}, 0);
                        BeforeStatement("write_players");
                        commitSent = alone;
                        for (const auto& row :
                             tx.exec_prepared("write_players", pqxx::prepare::make_dynamic_params(params)))
                            written.push_back(row[0].as<AccountId>());
                    }
                } catch (const pqxx::broken_connection&) {
                    throw;
                } catch (const pqxx::sql_error& e) {
                    if (e.sqlstate() == "40P01" || e.sqlstate() == "40001") return 0;
                    rowsFailed = true;
                    return 0;
                }
                for (std::size_t i = 0; i < single.size(); ++i) {
                    FaultPoint(single[i]->eventKey, single[i]->account);
                    try {
                        outcomes[i] = ExecWrite(tx, *single[i]);
                    } catch (const pqxx::broken_connection&) {
                        throw;
                    } catch (const pqxx::sql_error& e) {
                        // A deadlock or serialization failure is no fault of the job: all run again.
                        if (e.sqlstate() == "40P01" || e.sqlstate() == "40001") return 0;
                        failed = single[i];
                        failure = std::make_exception_ptr(StoreError(e));
                        return 0;
                    }
                }
                if (alone) {
                    committed = true;
                    return 0;
                }
                FaultPoint({}, 0);
                try {
                    BeforeStatement("commit");
                    commitSent = true;
                    work->commit();
                } catch (const pqxx::in_doubt_error&) {
                    throw;
                } catch (const pqxx::broken_connection&) {
                    throw;
                } catch (const pqxx::sql_error&) {
                    return 0; // refused, so rolled back
                }
                committed = true;
                return 0;
            });
        } catch (...) {
            // The connection broke, or none came free. Before the commit was sent nothing happened, and
            // a fresh connection may do; after it, nobody can say.
            if (!commitSent && reruns++ < kBatchReruns) continue;
            for (WriteJob* job : rows) {
                job->outcome = WriteJob::EOutcome::Failed;
                job->error = std::current_exception();
            }
            for (WriteJob* job : single) {
                job->outcome = WriteJob::EOutcome::Failed;
                job->error = std::current_exception();
            }
            return;
        }
        if (committed) {
            std::sort(written.begin(), written.end());
            for (WriteJob* job : rows) {
                job->outcome = std::binary_search(written.begin(), written.end(), job->account)
                                   ? WriteJob::EOutcome::Written
                                   : WriteJob::EOutcome::Conflict;
            }
            for (std::size_t i = 0; i < single.size(); ++i)
                single[i]->outcome = outcomes[i];
            return;
        }
        if (rowsFailed) {
            // Which row the database refused is not told: each of them runs alone, after the others.
            for (WriteJob* job : rows)
                single.push_back(job);
            rows.clear();
            std::sort(single.begin(), single.end(),
                      [](const WriteJob* a, const WriteJob* b) { return a->account < b->account; });
            continue;
        }
        if (failed) {
            failed->outcome = WriteJob::EOutcome::Failed;
            failed->error = failure;
            single.erase(std::find(single.begin(), single.end(), failed));
            continue;
        }
        if (reruns++ >= kBatchReruns) {
            const auto refused = std::make_exception_ptr(ServiceError(
                EServiceError::Unavailable, "store_unavailable", "postgresql refused the commit"));
            for (WriteJob* job : rows) {
                job->outcome = WriteJob::EOutcome::Failed;
                job->error = refused;
            }
            for (WriteJob* job : single) {
                job->outcome = WriteJob::EOutcome::Failed;
                job->error = refused;
            }
            return;
        }
    }
}

} // namespace GameServer
