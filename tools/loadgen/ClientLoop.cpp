#include "ClientLoop.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The value of header `name` within `head` (the status line and fields, without the blank line).
std::string_view FieldValue(std::string_view head, std::string_view name) {
    // `at` stands on the line break before the next field, so the search starts behind the status
    // line.
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        // The last field has no line break after it, so npos is cut down to the end of the head.
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        // Field names ignore case. Checking the colon's position first rules out longer names and
        // guarantees that the line has enough characters to compare.
        if (colon == name.size() && ::strncasecmp(line.data(), name.data(), name.size()) == 0) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.remove_suffix(1);
            // The view points into the caller's buffer and is valid only until that changes.
            return value;
        }
        at = end == head.size() ? std::string_view::npos : end;
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// AsyncClient
// ---------------------------------------------------------------------------------------------------

AsyncClient::AsyncClient(EventLoop& loop, std::string host, int port, int timeoutSeconds)
    : _loop(loop), _host(host == "localhost" ? "127.0.0.1" : std::move(host)), _port(port),
      _timeoutSeconds(timeoutSeconds) {
    // Registering lets the loop check this client's deadline. The loop must outlive the client,
    // whose destructor takes the entry out again.
    _loop._clients.push_back(this);
}

AsyncClient::~AsyncClient() {
    Close();
    std::erase(_loop._clients, this);
}

bool AsyncClient::Connect() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(_port));
    // inet_pton reads only numeric IPv4 addresses, which is why the constructor turns "localhost"
    // into 127.0.0.1. Other host names fail here.
    if (::inet_pton(AF_INET, _host.c_str(), &address.sin_addr) != 1) return false;
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0) return false;
    // Without TCP_NODELAY the system could hold back small writes to join them, which would add to
    // the measured times.
    const int on = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Connecting blocks (on loopback it is at once); everything after does not.
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::fcntl(_fd, F_SETFL, ::fcntl(_fd, F_GETFL) | O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    return true;
}

void AsyncClient::Close() {
    if (_fd >= 0) ::close(_fd); // which takes it out of the epoll set too
    _fd = -1;
    // A new socket has to be added to epoll afresh, and leftover bytes must not be taken for the
    // start of the next reply, so both are reset with the descriptor.
    _watched = false;
    _in.clear();
}

AsyncClient::Awaiter AsyncClient::Request(std::string_view method, std::string_view path,
                                          std::string_view token, std::string_view body) {
    _out.clear();
    _out.append(method).append(" ").append(path).append(" HTTP/1.1\r\nHost: loadgen\r\n");
    if (!token.empty()) _out.append("Authorization: Bearer ").append(token).append("\r\n");
    if (method == "POST") {
        char length[24];
        const auto [end, ec] = std::to_chars(length, length + sizeof length, body.size());
        _out.append("Content-Type: application/json\r\nContent-Length: ").append(length, end).append("\r\n");
    }
    _out.append("\r\n").append(body);
    return Awaiter{*this};
}

void AsyncClient::Begin(std::coroutine_handle<> waiter) {
    _waiter = waiter;
    _reply = {};
    _sent = 0;
    // One deadline covers the whole exchange, and bytes arriving do not extend it.
    _deadline = Clock::now() + std::chrono::seconds(_timeoutSeconds);
    if ((_fd < 0 && !Connect()) || !Flush()) {
        // Answered by the loop, not here: resuming the client inside its own await would nest.
        _loop._failed.push_back(this);
        return;
    }
    // Comes after Flush, because _wantWrite decides which events to wait for.
    _loop.Watch(*this);
}

bool AsyncClient::Flush() {
    while (_sent < _out.size()) {
        // Sending goes on from _sent after a partial write. MSG_NOSIGNAL turns a closed connection
        // into an error instead of a SIGPIPE, which would end the process.
        const ssize_t n = ::send(_fd, _out.data() + _sent, _out.size() - _sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            _sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            _wantWrite = true;
            return true;
        } else {
            return false;
        }
    }
    _wantWrite = false;
    return true;
}

int AsyncClient::ReadReply() {
    char chunk[16384];
    for (;;) {
        const std::size_t headEnd = _in.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string_view head(_in.data(), headEnd);
            // "HTTP/1.1 200 OK"
            if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return -1;
            int status = 0;
            if (std::from_chars(head.data() + 9, head.data() + 12, status).ec != std::errc()) return -1;
            const std::string_view length = FieldValue(head, "Content-Length");
            std::size_t bodyBytes = 0;
            if (!length.empty() &&
                std::from_chars(length.data(), length.data() + length.size(), bodyBytes).ec != std::errc()) {
                return -1;
            }
            const std::size_t whole = headEnd + 4 + bodyBytes;
            if (_in.size() >= whole) {
                const std::string_view connection = FieldValue(head, "Connection");
                const bool close =
                    connection.size() == 5 && ::strncasecmp(connection.data(), "close", 5) == 0;
                _reply.status = status;
                _reply.body.assign(_in, headEnd + 4, bodyBytes);
                _in.erase(0, whole);
                if (close) Close();
                return 1;
            }
        }
        const ssize_t n = ::recv(_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            _in.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        } else {
            return -1; // the end of the stream before the whole answer, or an error
        }
    }
}

void AsyncClient::OnReady(bool timedOut) {
    if (!_waiter) {
        Close(); // nothing asked: the server closed the idle connection (or sent what nobody asked for)
        return;
    }
    if (timedOut) return Finish(false);
    if (_wantWrite) {
        if (!Flush()) return Finish(false);
        if (_wantWrite) return;
        // The request is out, so waiting for writability ends here; an idle socket is nearly
        // always writable and would wake the loop again and again.
        _loop.Watch(*this);
    }
    const int read = ReadReply();
    if (read != 0) Finish(read > 0);
}

void AsyncClient::Finish(bool ok) {
    if (!ok) {
        Close();
        // An empty reply has status 0, which tells the coroutine that no answer came.
        _reply = {};
    }
    const std::coroutine_handle<> waiter = _waiter;
    // Cleared before resuming, because the coroutine may start its next request inside resume()
    // and store itself here again.
    _waiter = {};
    waiter.resume();
    // done() can be asked because final_suspend keeps the finished frame until its ClientTask
    // destroys it.
    if (waiter.done()) --_loop._running;
}

// ---------------------------------------------------------------------------------------------------
// EventLoop
// ---------------------------------------------------------------------------------------------------

EventLoop::EventLoop() : _epoll(::epoll_create1(EPOLL_CLOEXEC)) {
    if (_epoll < 0) throw std::runtime_error("epoll_create1 failed");
}

EventLoop::~EventLoop() {
    ::close(_epoll);
}

void EventLoop::Watch(AsyncClient& client) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | (client._wantWrite ? EPOLLOUT : 0u);
    // epoll_wait hands this pointer back, which is how Run finds the client.
    event.data.ptr = &client;
    // A kept connection usually waits for the same events as before, and this saves a system call
    // per request.
    if (client._watched && client._watchedWrite == client._wantWrite) return;
    ::epoll_ctl(_epoll, client._watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, client._fd, &event);
    client._watched = true;
    client._watchedWrite = client._wantWrite;
}

void EventLoop::Run(std::vector<ClientTask>& tasks) {
    _running = 0;
    for (ClientTask& task : tasks) {
        ++_running;
        // Runs the coroutine up to its first request. One that ends without asking for anything is
        // taken off the count at once.
        task.Handle().resume();
        if (task.Handle().done()) --_running;
    }
    std::vector<epoll_event> events(256);
    auto nextCheck = Clock::now() + std::chrono::milliseconds(100);
    while (_running > 0) {
        while (!_failed.empty()) {
            std::vector<AsyncClient*> failed;
            // Finish may resume a client whose next request fails as well and lands in _failed.
            // Swapping keeps the list being walked unchanged, and the outer loop picks up the new
            // entries.
            failed.swap(_failed);
            for (AsyncClient* client : failed)
                client->Finish(false);
        }
        // The last coroutines may have ended just above, and waiting for events would then be
        // pointless.
        if (_running == 0) break;
        // The 100 ms limit lets deadlines be checked even when no socket stirs. If the call fails,
        // n is -1 and the loop below does nothing.
        const int n = ::epoll_wait(_epoll, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < n; ++i)
            static_cast<AsyncClient*>(events[i].data.ptr)->OnReady(false);
        if (const auto now = Clock::now(); now >= nextCheck) {
            nextCheck = now + std::chrono::milliseconds(100);
            // Goes by index and reads the size anew each time, because a resumed coroutine may add
            // or remove clients, which would invalidate an iterator.
            for (std::size_t i = 0; i < _clients.size(); ++i) {
                AsyncClient* client = _clients[i];
                // Only a client with a request under way can time out; an idle connection may stay
                // open.
                if (client->_waiter && now >= client->_deadline) client->OnReady(true);
            }
        }
    }
}
