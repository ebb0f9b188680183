/*
 * Sends HTTP requests over one blocking IPv4 socket and hands back each answer's status and body.
 * Request opens the socket when there is none, builds the message in a reused buffer, sends it
 * whole and reads until one full answer has arrived. Bytes beyond that answer stay in the input
 * buffer for the next call, so the buffer belongs to the open socket and is emptied together with
 * it. A failure at any step closes the socket and gives status 0; the request is not retried, and
 * the next one connects afresh.
 */
#include "KeepAliveClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The value of header `name` within `head` (the status line and fields, without the blank line).
std::string_view FieldValue(std::string_view head, std::string_view name) {
    // Starting at the first line break skips the status line. In "HTTP/1.1 200
    // OK\r\nContent-Length: 12" the break is at 15, the field starts at 17 and its colon is at 14,
    // the length of the name, so the result is "12". The view points into the caller's buffer and
    // is valid until that buffer changes.
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon == name.size() && ::strncasecmp(line.data(), name.data(), name.size()) == 0) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.remove_suffix(1);
            return value;
        }
        at = end == head.size() ? std::string_view::npos : end;
    }
    return {};
}

} // namespace

KeepAliveClient::KeepAliveClient(std::string host, int port, int timeoutSeconds)
    : _host(host == "localhost" ? "127.0.0.1" : std::move(host)), _port(port), _timeoutSeconds(timeoutSeconds) {}

KeepAliveClient::~KeepAliveClient() {
    Close();
}

bool KeepAliveClient::Connect() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(_port));
    if (::inet_pton(AF_INET, _host.c_str(), &address.sin_addr) != 1) return false;
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_fd < 0) return false;
    const int on = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Blocking calls with a time limit: a server that stops answering fails the request, never hangs it.
    timeval limit{_timeoutSeconds, 0};
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // On Linux the send timeout set above also bounds a blocking connect, which is why the options
    // come first.
    if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    return true;
}

// May be called repeatedly. Clearing the input keeps a half-read answer from being taken for the
// start of the next connection's first one.
void KeepAliveClient::Close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    _in.clear();
}

bool KeepAliveClient::SendAll(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may accept just part of the data, so the loop goes on from what was taken.
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool KeepAliveClient::ReadReply(Reply& reply) {
    std::size_t headEnd = std::string::npos;
    std::size_t need = 0; // the whole reply's size, once the header is read
    bool closeAfter = false;
    char chunk[16384];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = _in.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::string_view head(_in.data(), headEnd);
                // "HTTP/1.1 200 OK"
                if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return false;
                // "HTTP/1.1 " is 9 characters long, so the status digits are at 9 to 11; the
                // length check above keeps them inside the header.
                const char* digits = head.data() + 9;
                if (std::from_chars(digits, digits + 3, reply.status).ec != std::errc()) return false;
                const std::string_view length = FieldValue(head, "Content-Length");
                // Stays 0 when there is no Content-Length, and the answer then ends with its blank
                // line.
                std::size_t bodyBytes = 0;
                if (!length.empty() &&
                    std::from_chars(length.data(), length.data() + length.size(), bodyBytes).ec != std::errc()) {
                    return false;
                }
                need = headEnd + 4 + bodyBytes;
                const std::string_view connection = FieldValue(head, "Connection");
                closeAfter = connection.size() == 5 && ::strncasecmp(connection.data(), "close", 5) == 0;
            }
        }
        // Tested before recv, since the buffer may already hold the whole answer and a further
        // read would wait for bytes that are not coming.
        if (headEnd != std::string::npos && _in.size() >= need) {
            reply.body.assign(_in, headEnd + 4, need - headEnd - 4);
            _in.erase(0, need);
            if (closeAfter) Close();
            return true;
        }
        const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        _in.append(chunk, static_cast<std::size_t>(n));
    }
}

KeepAliveClient::Reply KeepAliveClient::Request(std::string_view method, std::string_view path, std::string_view token,
                                                std::string_view body) {
    Reply reply;
    if (_fd < 0 && !Connect()) return reply;
    _out.clear();
    _out.append(method).append(" ").append(path).append(" HTTP/1.1\r\nHost: loadgen\r\n");
    if (!token.empty()) _out.append("Authorization: Bearer ").append(token).append("\r\n");
    // A POST with an empty body still states "Content-Length: 0". The 24 characters hold any
    // 64-bit size, which has at most 20 digits, so ec needs no check.
    if (!body.empty() || method == "POST") {
        char length[24];
        const auto [end, ec] = std::to_chars(length, length + sizeof length, body.size());
        _out.append("Content-Type: application/json\r\nContent-Length: ").append(length, end).append("\r\n");
    }
    _out.append("\r\n").append(body);
    // ReadReply may have set the status before the body broke off, so the reply is reset to the
    // "no answer" state.
    if (!SendAll(_out) || !ReadReply(reply)) {
        Close();
        reply.status = 0;
        reply.body.clear();
    }
    return reply;
}
