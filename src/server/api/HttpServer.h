// An event-driven HTTP/1.1 server: a fixed set of I/O threads serve every connection, so an idle or
// slow client costs a socket and a little memory, never a thread. Handlers answer through a Responder
// from any thread, so work that may block (the store) runs elsewhere. Boost.Beast stays inside
// HttpServer.cpp; this header is plain C++.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GameServer {

struct HttpRequest {
    std::string method; // "GET", "POST", ...
    std::string path;   // the target before any '?', not decoded
    std::string query;  // after the '?', empty when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress; // the peer's IP address
    bool remoteLoopback = false;
    std::string requestId; // the server's id of this request, also answered as X-Request-Id

    // The first header of that name (names compare without case), or null.
    const std::string* Header(std::string_view name) const;
    // The value of a query parameter, or null. Values are not decoded.
    std::optional<std::string> QueryParam(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // For the observer and the access log: which route answered and, for events, the event key.
    std::string route;
    std::string eventKey;
};

// One finished request, as the observer sees it.
struct HttpRequestRecord {
    std::string_view route; // "health", "event", ...; "none" when no route answered (parse errors, 404)
    std::string_view eventKey;
    int status = 0;
    std::chrono::microseconds latency{0};
    std::string_view requestId;
    std::string_view remoteAddress;
};

namespace Detail {
class Exchange;
}

// Answers one request. The first Send wins; later ones (and sends after the connection is gone) are
// dropped. Copies share the one request; any thread may send.
class Responder {
public:
    explicit Responder(std::shared_ptr<Detail::Exchange> exchange) : _exchange(std::move(exchange)) {}
    // A responder that hands the answer to `sink` on the sending thread, with no connection behind it
    // (tests, in-process callers). Deadlines are not kept.
    static Responder ToCallback(std::function<void(HttpResponse)> sink);
    void Send(HttpResponse response) const;
    // Send, answering whether this was the answer that went out (false: another, a deadline's, went first).
    bool TrySend(HttpResponse response) const;
    // Sends `fallback` unless another answer was sent within `limit`.
    void SetDeadline(std::chrono::milliseconds limit, HttpResponse fallback) const;
    // The same with the fallback made only when it is needed, which most requests never are.
    void SetDeadline(std::chrono::milliseconds limit, std::function<HttpResponse()> fallback) const;
    // True once an answer was sent.
    bool Answered() const;

private:
    std::shared_ptr<Detail::Exchange> _exchange;
};

using HttpHandler = std::function<void(HttpRequest request, Responder responder)>;
using HttpObserver = std::function<void(const HttpRequestRecord& record)>;

class HttpBindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpServerOptions {
    std::size_t ioThreads = 0;          // 0: one per core
    std::size_t maxConnections = 10000; // further ones get a 503 and are closed
    // Connections one client address may hold; further ones get a 503 and are closed. 0: no cap.
    std::size_t maxConnectionsPerAddress = 0;
    // Behind a proxy on this machine: a loopback connection counts for the client address its first
    // request names in X-Forwarded-For (its last entry), not for the proxy's.
    bool forwardedAddresses = false;
    std::chrono::milliseconds idleTimeout{30000};   // keep-alive: waiting for a request's first byte
    std::chrono::milliseconds headerTimeout{10000}; // from the first byte to the end of the header
    std::chrono::milliseconds bodyTimeout{10000};   // the rest of the request
    std::chrono::milliseconds writeTimeout{10000};
    std::chrono::milliseconds stopTimeout{5000}; // how long Stop waits for requests in flight
    std::size_t maxHeaderBytes = 8192;
    std::size_t maxHeaderCount = 64;
    std::size_t maxBodyBytes = 16384;
    std::size_t maxRequestsPerConnection = 100000;
    int backlog = 1024;
    // Called on an I/O thread after each answer is written (or failed to be); keep it quick.
    HttpObserver observer;
};

class HttpServer {
public:
    explicit HttpServer(HttpServerOptions options);
    // Stops (as Stop) if still running.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on host:port (port 0: any free port) with `handler` for every request there,
    // before Start. May be called again for another address with another handler (e.g. metrics).
    // Returns the port; throws HttpBindError ("address in use", ...).
    int Listen(const std::string& host, int port, HttpHandler handler);
    // Starts the I/O threads and returns.
    void Start();
    // Stops taking connections, closes idle ones at once, lets requests in flight finish (up to
    // stopTimeout), then ends the I/O threads. Any thread but an I/O thread; idempotent.
    void Stop();

    std::size_t OpenConnections() const;
    const HttpServerOptions& Options() const;

    // An error body in the protocol's form: {"error": {"code", "message", "request_id"}}.
    static std::string ErrorBody(std::string_view code, std::string_view message, std::string_view requestId);

    struct Impl; // the Beast side, in HttpServer.cpp

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace GameServer
