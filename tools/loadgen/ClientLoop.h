// Simulated clients without a thread each: every client is a coroutine with one keep-alive connection
// and one request at a time, and a few threads each run an epoll loop over their share of them. So
// 512 clients cost loadgen a few threads rather than 512, and the figures measure the server.
#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// A client's whole life as one coroutine; it starts when its loop runs it.
class ClientTask {
public:
    struct promise_type {
        ClientTask get_return_object() {
            return ClientTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    explicit ClientTask(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    ClientTask(ClientTask&& other) noexcept : _handle(other._handle) { other._handle = {}; }
    ClientTask& operator=(ClientTask&&) = delete;
    ~ClientTask() {
        if (_handle) _handle.destroy();
    }
    std::coroutine_handle<promise_type> Handle() const { return _handle; }

private:
    std::coroutine_handle<promise_type> _handle;
};

class EventLoop;

// One keep-alive HTTP/1.1 connection, opened when needed and closed after an answer that says
// "Connection: close" or any failure. `co_await client.Request(...)` suspends the client until the
// answer (status 0: no answer: connect, send or read failed, or no answer within the time limit).
class AsyncClient {
public:
    struct Reply {
        int status = 0;
        std::string body;
    };

    AsyncClient(EventLoop& loop, std::string host, int port, int timeoutSeconds = 30);
    ~AsyncClient();
    AsyncClient(const AsyncClient&) = delete;
    AsyncClient& operator=(const AsyncClient&) = delete;

    struct Awaiter {
        AsyncClient& client;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { client.Begin(waiter); }
        Reply await_resume() { return std::move(client._reply); }
    };
    // Sends a body (and its Content-Length) for POST, and none for GET.
    Awaiter Request(std::string_view method, std::string_view path, std::string_view token,
                    std::string_view body);

private:
    friend class EventLoop;
    bool Connect();
    void Close();
    void Begin(std::coroutine_handle<> waiter);
    // Called by the loop when the socket is ready (or `timedOut`).
    void OnReady(bool timedOut);
    bool Flush();    // false: failed; sets _wantWrite while some is left
    int ReadReply(); // 1: complete, 0: more to come, -1: failed
    void Finish(bool ok);

    EventLoop& _loop;
    std::string _host;
    int _port;
    int _timeoutSeconds;
    int _fd = -1;
    std::string _out;
    std::size_t _sent = 0;
    bool _wantWrite = false;
    std::string _in;
    Reply _reply;
    std::coroutine_handle<> _waiter;
    std::chrono::steady_clock::time_point _deadline;
    bool _watched = false, _watchedWrite = false; // in the loop's epoll set, and for writing too
};

// Runs its clients' coroutines to the end on the calling thread.
class EventLoop {
public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void Run(std::vector<ClientTask>& tasks);

private:
    friend class AsyncClient;
    // Adds the client's socket to the epoll set, or changes what it waits for.
    void Watch(AsyncClient& client);

    int _epoll;
    std::size_t _running = 0;
    std::vector<AsyncClient*> _clients; // every client of this loop, for their time limits
    std::vector<AsyncClient*> _failed;  // failed before they were under way, answered next
};
