// Connections that cost the server without asking anything of it, held open beside the measured
// clients: idle ones (connected, silent, as phones between requests) and slow-header ones (a request
// header that grows by one line every few seconds and never ends). Whatever the server closes is
// opened again, so the pressure lasts the whole run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class HeldConnections {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 8420;
        int idle = 0;
        int slowHeaders = 0;
        std::chrono::milliseconds headerLineEvery{2000};
    };

    explicit HeldConnections(Options options);
    // Closes every connection.
    ~HeldConnections();
    HeldConnections(const HeldConnections&) = delete;
    HeldConnections& operator=(const HeldConnections&) = delete;

    // Opens them all (blocking) and starts the thread that keeps them; false when fewer than asked could
    // be opened (see Open()).
    bool Start();

    struct Counts {
        int open = 0;               // connections held right now
        std::uint64_t reopened = 0; // closed by the server and opened again
        std::uint64_t failed = 0;   // connects that did not succeed
    };
    Counts Idle() const;
    Counts Slow() const;

private:
    struct Held {
        int fd = -1;
        bool slow = false;
        int lines = 0;
    };
    int Connect();
    bool Reopen(std::size_t index);
    void Keep();
    void Close(Held& held);

    Options _options;
    std::vector<Held> _held;
    int _epoll = -1; // every open one, for the end of its stream
    std::atomic<int> _openIdle{0}, _openSlow{0};
    std::atomic<std::uint64_t> _reopenedIdle{0}, _reopenedSlow{0}, _failedIdle{0}, _failedSlow{0};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};
