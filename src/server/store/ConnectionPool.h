// A fixed-size pool of database connections, opened on first need. A lease returns its connection
// when it ends; a connection marked broken is dropped and a fresh one opened next time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace GameServer {

// Thrown by Acquire when no connection came free within its limit.
class PoolExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename Connection> class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    ConnectionPool(std::size_t capacity, Factory factory)
        : _capacity(capacity), _factory(std::move(factory)) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : _pool(&pool), _connection(std::move(connection)) {}
        Lease(Lease&& other) noexcept
            : _pool(std::exchange(other._pool, nullptr)), _connection(std::move(other._connection)),
              _broken(other._broken) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (_pool) _pool->Return(std::move(_connection), _broken);
        }

        Connection& operator*() const { return *_connection; }
        Connection* operator->() const { return _connection.get(); }
        // The connection failed in a way that leaves its state unknown: do not reuse it.
        void MarkBroken() { _broken = true; }

    private:
        ConnectionPool* _pool;
        std::unique_ptr<Connection> _connection;
        bool _broken = false;
    };

    // Waits at most `limit` for a connection to come free; throws PoolExhausted after that.
    Lease Acquire(std::chrono::milliseconds limit = std::chrono::milliseconds::max()) {
        std::unique_lock lock(_mutex);
        const auto ready = [&] { return !_idle.empty() || _open < _capacity; };
        if (limit == std::chrono::milliseconds::max()) {
            _available.wait(lock, ready);
        } else if (!_available.wait_for(lock, limit, ready)) {
            throw PoolExhausted("no database connection came free in time");
        }
        if (!_idle.empty()) {
            auto connection = std::move(_idle.back());
            _idle.pop_back();
            return Lease(*this, std::move(connection));
        }
        ++_open;
        lock.unlock();
        try {
            return Lease(*this, _factory());
        } catch (...) {
            lock.lock();
            --_open;
            _available.notify_one();
            throw;
        }
    }

private:
    void Return(std::unique_ptr<Connection> connection, bool broken) {
        std::unique_ptr<Connection> dropped;
        {
            std::lock_guard lock(_mutex);
            if (broken || !connection) {
                dropped = std::move(connection);
                --_open;
            } else {
                _idle.push_back(std::move(connection));
            }
        }
        _available.notify_one();
    }

    std::size_t _capacity;
    Factory _factory;
    std::mutex _mutex;
    std::condition_variable _available;
    std::vector<std::unique_ptr<Connection>> _idle;
    std::size_t _open = 0;
};

} // namespace GameServer
