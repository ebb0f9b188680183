// The HTTP server on Boost.Beast. Sections: request helpers · exchange (one request's answer) ·
// session (one connection) · listener · server.
//
// Each I/O thread runs an io_context of its own, and a connection lives on one of them for its whole
// life, so its handlers never run at once without a strand, and threads share no scheduler queue. A
// connection (a Session) waits for the first byte of a request under the idle
// time-out, reads the header under the header time-out with Beast's byte limit, checks the header
// (field count, framing), reads the body under the body time-out with the body limit, then hands the
// request to the handler and reads nothing more until the answer is written.
#include "server/api/HttpServer.h"

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <sched.h>
#include <thread>
#include <unordered_map>

namespace GameServer {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// ---------------------------------------------------------------------------------------------------
// Request helpers
// ---------------------------------------------------------------------------------------------------

namespace {

// Header names match without regard to ASCII case, so a lookup for "content-type" finds
// "Content-Type".
bool SameName(std::string_view a, std::string_view b) {
    return beast::iequals(a, b);
}

} // namespace

// The first match wins when a field is repeated. The pointer refers into `headers`, so it holds
// while that list is unchanged. nullptr means the field is missing; a field sent without a value
// gives a pointer to an empty string.
const std::string* HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return &value;
    }
    return nullptr;
}

// Names and values are compared and returned as sent, with no percent-decoding, and the first
// match wins. For "a=1&b&c=x=y", "a" gives "1", "b" gives an empty string, "c" gives "x=y" because
// the split is at the first '=', and "d" gives nullopt.
std::optional<std::string> HttpRequest::QueryParam(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // Without an '=', `eq` is npos and substr(0, npos) is the whole pair, so a bare flag still
        // matches its name.
        if (pair.substr(0, eq) == name)
            return std::string(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    }
    return std::nullopt;
}

std::string HttpServer::ErrorBody(std::string_view code, std::string_view message,
                                  std::string_view requestId) {
    nlohmann::json error{{"code", code}, {"message", message}};
    if (!requestId.empty()) error["request_id"] = requestId;
    return nlohmann::json{{"error", std::move(error)}}.dump(-1, ' ', false,
                                                            nlohmann::json::error_handler_t::replace);
}

class Session;

namespace {

// The cores this process may run on (a container or taskset may allow fewer than the machine has).
std::size_t UsableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    // hardware_concurrency may return 0 when the count is unknown; the floor of one keeps at least
    // one I/O thread.
    return std::max(1u, std::thread::hardware_concurrency());
}

// A 64-bit integer takes at most 20 characters, so the 24-byte buffer cannot overflow and `ec`
// needs no check.
template <typename Number> void AppendNumber(std::string& out, Number value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// A header line; a name or value that could break the framing (a line break, a NUL) is left out.
void AppendField(std::string& out, std::string_view name, std::string_view value) {
    const auto breaks = [](std::string_view text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    if (name.empty() || breaks(name) || breaks(value) || name.find(':') != std::string_view::npos) return;
    out.append(name).append(": ").append(value).append("\r\n");
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Server state shared by listeners and sessions
// ---------------------------------------------------------------------------------------------------

using IoExecutor = asio::io_context::executor_type;
using IoSocket = asio::basic_stream_socket<tcp, IoExecutor>;
using IoTimer = asio::basic_waitable_timer<std::chrono::steady_clock,
                                           asio::wait_traits<std::chrono::steady_clock>, IoExecutor>;

namespace {
bool IsLoopback(const asio::ip::address& address) {
    return address.is_loopback() ||
           (address.is_v6() && address.to_v6().is_v4_mapped() && address.to_v6().to_v4().is_loopback());
}
} // namespace

struct HttpServer::Impl {
    explicit Impl(HttpServerOptions o) : options(std::move(o)) {
        if (options.ioThreads == 0) options.ioThreads = UsableCores();
        for (std::size_t i = 0; i < options.ioThreads; ++i)
            contexts.push_back(std::make_unique<asio::io_context>(1));
        std::uint32_t seed = 0;
        RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
        char prefix[9];
        std::snprintf(prefix, sizeof prefix, "%08x", seed);
        idPrefix = prefix;
    }

    std::string NextRequestId() {
        char id[32];
        std::snprintf(id, sizeof id, "%s-%llx", idPrefix.c_str(),
                      static_cast<unsigned long long>(nextId.fetch_add(1)) + 1);
        return id;
    }

    // The map holds weak handles, so being listed does not keep a connection alive. The raw
    // pointer is the key because the destructor must find its entry when the weak handle can no
    // longer be locked.
    void Register(Session* session, std::weak_ptr<Session> handle) {
        const std::lock_guard lock(mutex);
        sessions.emplace(session, std::move(handle));
    }
    void Unregister(Session* session) {
        {
            const std::lock_guard lock(mutex);
            sessions.erase(session);
        }
        // Notified after the lock is released, so that a waiting Stop does not wake just to block
        // on the mutex.
        drained.notify_all();
    }

    // Counts a connection for `address`; false (and nothing counted) when it holds its share already.
    bool TakeAddress(const std::string& address) {
        const std::lock_guard lock(addressMutex);
        std::size_t& held = perAddress[address];
        if (held >= options.maxConnectionsPerAddress) {
            if (held == 0) perAddress.erase(address);
            return false;
        }
        ++held;
        return true;
    }
    void ReleaseAddress(const std::string& address) {
        const std::lock_guard lock(addressMutex);
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    }

    // The context for the next connection: round robin.
    asio::io_context& NextContext() { return *contexts[nextContext.fetch_add(1) % contexts.size()]; }

    // Declared before the I/O contexts: handlers they still hold when they go unregister their sessions.
    HttpServerOptions options;
    std::mutex mutex;
    std::condition_variable drained;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    std::atomic<std::size_t> connections{0};
    std::mutex addressMutex;
    std::unordered_map<std::string, std::size_t> perAddress; // connections held, by client address
    std::atomic<bool> stopping{false};
    // `started` and `stopped` have no lock, so Listen, Start and Stop must not overlap on
    // different threads.
    bool started = false;
    bool stopped = false;
    std::string idPrefix;
    std::atomic<std::uint64_t> nextId{0};
    std::vector<std::thread> threads;

    std::vector<std::unique_ptr<asio::io_context>> contexts; // one per I/O thread
    std::atomic<std::size_t> nextContext{0};
    // Keeps run() from returning while a context has nothing to do, as happens on a thread that
    // has no connection yet.
    std::vector<asio::executor_work_guard<IoExecutor>> work;
    // Declared after the contexts, so this vector lets go of its acceptors and timers while the
    // contexts they belong to still exist.
    std::vector<std::shared_ptr<struct Listener>> listeners;
};

// ---------------------------------------------------------------------------------------------------
// Exchange: one request's answer
// ---------------------------------------------------------------------------------------------------

namespace Detail {

class Exchange {
public:
    Exchange(std::shared_ptr<Session> session, std::uint64_t serial)
        : _session(std::move(session)), _serial(serial) {}
    explicit Exchange(std::function<void(HttpResponse)> sink) : _serial(0), _sink(std::move(sink)) {}
    // A handler that lost every Responder without answering still gets its client an answer.
    ~Exchange();

    // False when an answer went out already.
    bool Send(HttpResponse response);
    void SetDeadline(std::chrono::milliseconds limit, std::function<HttpResponse()> fallback);
    bool Answered() const { return _answered.load(); }

private:
    // Guards `_session`, which Send moves out on one thread while SetDeadline may be copying it on
    // another.
    std::mutex _mutex;
    std::shared_ptr<Session> _session; // held until the answer is handed over
    std::uint64_t _serial;
    std::atomic<bool> _answered{false};
    // Handed to the deadline timer. It is weak so that a pending deadline does not keep the
    // exchange alive; otherwise a request whose Responders were all dropped would wait for the
    // deadline instead of being answered by the destructor.
    std::weak_ptr<Exchange> _self;
    std::function<void(HttpResponse)> _sink;
    friend class GameServer::Session;
};

} // namespace Detail

// Answers without a connection: the function runs on whichever thread sends. A deadline set on
// such a Responder has no effect, as there is no session to time it.
Responder Responder::ToCallback(std::function<void(HttpResponse)> sink) {
    return Responder(std::make_shared<Detail::Exchange>(std::move(sink)));
}

void Responder::Send(HttpResponse response) const {
    _exchange->Send(std::move(response));
}

bool Responder::TrySend(HttpResponse response) const {
    return _exchange->Send(std::move(response));
}

// The ready-made answer is wrapped in a function, so both overloads share one path; it is copied
// out if the deadline fires.
void Responder::SetDeadline(std::chrono::milliseconds limit, HttpResponse fallback) const {
    _exchange->SetDeadline(limit, [fallback = std::move(fallback)] { return fallback; });
}

// `fallback` is called when the deadline fires with no answer given yet, on the connection's I/O
// thread, so it must not block.
void Responder::SetDeadline(std::chrono::milliseconds limit, std::function<HttpResponse()> fallback) const {
    _exchange->SetDeadline(limit, std::move(fallback));
}

// A false result can be out of date at once, as another thread may answer next. It serves to skip
// needless work; Send itself sorts out the race.
bool Responder::Answered() const {
    return _exchange->Answered();
}

// ---------------------------------------------------------------------------------------------------
// Session: one connection
// ---------------------------------------------------------------------------------------------------

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& server, IoSocket socket, const HttpHandler& handler)
        : _server(server), _stream(std::move(socket)), _handler(handler), _deadline(_stream.get_executor()) {
        beast::error_code ec;
        const tcp::endpoint remote = _stream.socket().remote_endpoint(ec);
        if (!ec) {
            _remoteAddress = remote.address().to_string();
            _remoteLoopback = IsLoopback(remote.address());
        }
        _stream.socket().set_option(tcp::no_delay(true), ec);
    }

    ~Session() {
        if (_countedAddress) _server.ReleaseAddress(*_countedAddress);
        _server.connections.fetch_sub(1);
        _server.Unregister(this);
    }

    // The connection counts for its peer's address (counted by the caller already).
    void CountedFor(std::string address) { _countedAddress = std::move(address); }

    // Separate from the constructor because weak_from_this and shared_from_this work only once a
    // shared_ptr owns the object. Accepting happens on the first context's thread, so the dispatch
    // moves the session to its own.
    void Start() {
        _server.Register(this, weak_from_this());
        asio::dispatch(_stream.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
    }

    // On the connection's thread: closes the connection unless a request is being answered.
    void CloseIfIdle() {
        // A session in Writing is left to finish its reply; once `stopping` is set it closes
        // afterwards by itself, in WriteResponse's handler or in WaitForRequest.
        if (_state == EState::Idle || _state == EState::Reading) Close();
    }
    // May be called repeatedly. The state changes first, so that handlers completing later, with
    // an error or with data, see Closed and go no further. Closing the stream cancels its pending
    // read or write.
    void Close() {
        if (_state == EState::Closed) return;
        _state = EState::Closed;
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        _stream.close();
        _deadline.cancel();
    }
    IoExecutor Executor() { return _stream.get_executor(); }

    // On the connection's thread: writes the answer of the request `serial` (stale ones are dropped).
    void Write(std::uint64_t serial, HttpResponse response) {
        // An answer that comes after the connection was closed finds the state Closed and is
        // dropped here.
        if (serial != _serial || _state != EState::Handling) return;
        _deadline.cancel();
        WriteResponse(std::move(response), _keepAlive);
    }

    void ArmDeadline(std::uint64_t serial, std::chrono::milliseconds limit,
                     std::weak_ptr<Detail::Exchange> exchange, std::function<HttpResponse()> fallback) {
        if (serial != _serial || _state != EState::Handling) return;
        _deadline.expires_after(limit);
        _deadline.async_wait(
            [exchange = std::move(exchange), fallback = std::move(fallback)](beast::error_code ec) mutable {
                if (ec) return;
                if (auto live = exchange.lock(); live && !live->Answered()) live->Send(fallback());
            });
    }

private:
    // The usual round is Idle, Reading, Handling, Writing and back to Idle; a refused request goes
    // from Reading straight to Writing. Closed is final. The state is touched on the connection's
    // thread, so it needs no lock.
    enum class EState { Idle, Reading, Handling, Writing, Closed };
    using Stream = beast::basic_stream<tcp, IoExecutor, beast::unlimited_rate_policy>;

    const HttpServerOptions& Options() const { return _server.options; }

    // Waits for the first byte of the next request under the idle time-out; the header time-out only
    // starts once the client has begun.
    void WaitForRequest() {
        if (_state == EState::Closed) return;
        if (_server.stopping.load()) return Close();
        _state = EState::Idle;
        // A client may send its next request before the last answer, leaving bytes already read in
        // the buffer. Waiting on the socket then could stall until the idle time-out, with a whole
        // request in hand.
        if (_buffer.size() > 0) return ReadHeader();
        _stream.expires_after(Options().idleTimeout);
        _stream.async_read_some(_buffer.prepare(2048),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec) return self->Close();
                                    self->_buffer.commit(n);
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        if (_state == EState::Closed) return;
        _state = EState::Reading;
        _started = std::chrono::steady_clock::now();
        _requestId = _server.NextRequestId();
        _parser.emplace();
        _parser->header_limit(static_cast<std::uint32_t>(
            std::min<std::size_t>(Options().maxHeaderBytes, std::numeric_limits<std::uint32_t>::max())));
        _parser->body_limit(Options().maxBodyBytes);
        _stream.expires_after(Options().headerTimeout);
        ContinueHeader();
    }

    // The header is gathered whole before Beast parses it, so its raw lines can be checked for what Beast
    // would quietly accept: a folded line is joined to the one before, which another reader of the same
    // bytes (a proxy) may take as a header of its own.
    void ContinueHeader() {
        const auto* data = static_cast<const char*>(_buffer.data().data());
        const std::string_view seen(data, _buffer.size());
        const std::size_t end = seen.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            if (seen.size() > Options().maxHeaderBytes) {
                return Refuse(431, "headers_too_large", "the request header is too large");
            }
            _stream.async_read_some(
                _buffer.prepare(2048), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                    if (self->_state == EState::Closed) return;
                    if (ec) return self->Close(); // time-out, reset, or the client went away mid-header
                    self->_buffer.commit(n);
                    self->ContinueHeader();
                });
            return;
        }
        const std::string_view header = seen.substr(0, end + 2);
        if (header.find("\r\n ") != std::string_view::npos ||
            header.find("\r\n\t") != std::string_view::npos) {
            return Refuse(400, "bad_request", "folded header lines are not accepted");
        }
        beast::error_code ec;
        const std::size_t used = _parser->put(asio::buffer(data, end + 4), ec);
        if (!ec && !_parser->is_header_done()) ec = http::error::partial_message;
        if (ec == http::error::partial_message) ec = http::error::bad_value; // the whole header was there
        _buffer.consume(used);
        OnHeader(ec);
    }

    // Answers a request the server refuses by itself, then closes: what follows it cannot be trusted.
    void Refuse(int status, const char* code, const char* message) {
        // Called while still Reading, before the handler has seen the request, so no Exchange
        // takes part and the answer goes directly to WriteResponse.
        HttpResponse response;
        response.status = status;
        response.route = "none";
        response.body = HttpServer::ErrorBody(code, message, _requestId);
        WriteResponse(std::move(response), false);
    }

    bool RefuseReadError(beast::error_code ec) {
        if (ec == http::error::header_limit) {
            Refuse(431, "headers_too_large", "the request header is too large");
        } else if (ec == http::error::body_limit) {
            Refuse(413, "payload_too_large", "the body is too large");
        } else if (ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
                   ec != http::error::end_of_stream && ec != http::error::partial_message) {
            Refuse(400, "bad_request", "the request could not be read");
        } else {
            Close(); // time-out, reset, or the client went away
            return false;
        }
        return true;
    }

    void OnHeader(beast::error_code ec) {
        if (_state == EState::Closed) return;
        if (ec) {
            RefuseReadError(ec);
            return;
        }
        const auto& header = _parser->get();
        if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) >
            Options().maxHeaderCount) {
            return Refuse(431, "headers_too_large", "the request has too many header fields");
        }
        // HTTP/1.1 names its host once; a request without one, or with two, is not one a client sent as is.
        if (header.version() >= 11 && header.count(http::field::host) != 1) {
            return Refuse(400, "bad_request", "an HTTP/1.1 request needs one Host header");
        }
        // With two credentials, which one is meant is a guess; refused rather than taking the first.
        if (header.count(http::field::authorization) > 1) {
            return Refuse(400, "bad_request", "the request has more than one Authorization header");
        }
        // Behind a proxy, a connection counts for the client its first request comes from.
        if (Options().maxConnectionsPerAddress > 0 && !_countedAddress) {
            std::string client = _remoteAddress;
            if (const auto forwarded = header.find("X-Forwarded-For"); forwarded != header.end()) {
                std::string_view last = forwarded->value();
                if (const std::size_t comma = last.rfind(','); comma != std::string_view::npos)
                    last.remove_prefix(comma + 1);
                while (!last.empty() && (last.front() == ' ' || last.front() == '\t'))
                    last.remove_prefix(1);
                while (!last.empty() && (last.back() == ' ' || last.back() == '\t'))
                    last.remove_suffix(1);
                if (!last.empty()) client = std::string(last);
            }
            if (!_server.TakeAddress(client)) {
                return Refuse(503, "server_busy", "this client address holds all the connections it may");
            }
            _countedAddress = std::move(client);
        }
        // Framing a proxy might read differently from us is refused rather than guessed at.
        const bool hasLength = header.find(http::field::content_length) != header.end();
        const auto encoding = header.find(http::field::transfer_encoding);
        if (encoding != header.end() && (hasLength || !beast::iequals(encoding->value(), "chunked") ||
                                         header.count(http::field::transfer_encoding) > 1)) {
            return Refuse(400, "bad_request",
                          "Transfer-Encoding must be chunked alone, without Content-Length");
        }
        if (_parser->is_done()) return Dispatch();
        _stream.expires_after(Options().bodyTimeout);
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             if (self->_state == EState::Closed) return;
                             if (error) {
                                 self->RefuseReadError(error);
                                 return;
                             }
                             self->Dispatch();
                         });
    }

    void Dispatch();

    void WriteResponse(HttpResponse response, bool keepAlive) {
        _state = EState::Writing;
        ++_requests;
        keepAlive = keepAlive && !_server.stopping.load() && _requests < Options().maxRequestsPerConnection;
        // The header is written by hand into a buffer the connection keeps: a reply costs no allocation
        // once the connection has answered one like it.
        std::string& head = _head;
        head.clear();
        head.append("HTTP/1.1 ");
        AppendNumber(head, static_cast<unsigned>(response.status));
        head.append(" ")
            .append(http::obsolete_reason(static_cast<http::status>(response.status)))
            .append("\r\n");
        const std::string* contentType = &response.contentType;
        const std::string* requestId = &_requestId;
        for (const auto& [name, value] : response.headers) {
            // Framing is ours alone; a handler's type or id replaces the default one.
            if (beast::iequals(name, "Content-Type")) {
                contentType = &value;
            } else if (beast::iequals(name, "X-Request-Id")) {
                requestId = &value;
            } else if (!beast::iequals(name, "Content-Length") && !beast::iequals(name, "Connection") &&
                       !beast::iequals(name, "Transfer-Encoding")) {
                AppendField(head, name, value);
            }
        }
        AppendField(head, "Content-Type", *contentType);
        AppendField(head, "X-Request-Id", *requestId);
        if (!keepAlive) head.append("Connection: close\r\n");
        head.append("Content-Length: ");
        AppendNumber(head, response.body.size());
        head.append("\r\n\r\n");
        _body = std::move(response.body);
        _route = std::move(response.route);
        _eventKey = std::move(response.eventKey);
        _status = response.status;
        _stream.expires_after(Options().writeTimeout);
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(_head), asio::buffer(_body)};
        asio::async_write(_stream, buffers,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                              self->_body.clear();
                              self->Observe(ec ? -1 : self->_status);
                              if (ec || !keepAlive) return self->Close();
                              self->WaitForRequest();
                          });
    }

    void Observe(int status) {
        if (!Options().observer) return;
        HttpRequestRecord record;
        record.route = _route.empty() ? std::string_view("none") : std::string_view(_route);
        record.eventKey = _eventKey;
        record.status = status;
        record.latency = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - _started);
        record.requestId = _requestId;
        record.remoteAddress = _remoteAddress;
        try {
            Options().observer(record);
        } catch (...) {
            // An observer's fault must not take the connection down.
        }
    }

    HttpServer::Impl& _server;
    Stream _stream;
    const HttpHandler& _handler;
    IoTimer _deadline;
    beast::flat_buffer _buffer;
    std::string _head, _body; // the answer being written
    std::optional<http::request_parser<http::string_body>> _parser;
    EState _state = EState::Idle;
    bool _keepAlive = true;
    std::uint64_t _serial = 0;
    std::size_t _requests = 0;
    std::chrono::steady_clock::time_point _started;
    std::string _requestId, _route, _eventKey, _remoteAddress;
    bool _remoteLoopback = false;
    std::optional<std::string> _countedAddress; // the client address this connection counts for
    int _status = 0;
};

void Session::Dispatch() {
    // Set before the handler is called: an answer given inside the handler reaches Write at once,
    // and Write drops it in any other state.
    _state = EState::Handling;
    // No stream time-out applies while the handler works; the time to answer is bounded by
    // SetDeadline if the handler uses it.
    _stream.expires_never();
    http::request<http::string_body> message = _parser->release();
    _parser.reset();
    // Read while the message is whole. Without a Connection header, HTTP/1.1 means keep open and
    // HTTP/1.0 means close.
    _keepAlive = message.keep_alive();

    HttpRequest request;
    request.method = std::string(message.method_string());
    const std::string_view target = message.target();
    // "/boards?top=5" gives the path "/boards" and the query "top=5". Without a '?', npos makes
    // the whole target the path. Neither part is percent-decoded here.
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
    request.headers.reserve(static_cast<std::size_t>(std::distance(message.begin(), message.end())));
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    request.remoteAddress = _remoteAddress;
    request.remoteLoopback = _remoteLoopback;
    request.requestId = _requestId;

    auto exchange = std::make_shared<Detail::Exchange>(shared_from_this(), ++_serial);
    // The exchange cannot make a weak handle to itself in its constructor, before a shared_ptr
    // owns it, so it is set here, before the handler can ask for a deadline.
    exchange->_self = exchange;
    try {
        // The handler may answer before it returns or keep the Responder and answer later from
        // another thread. The exchange holds the session meanwhile, so the connection object
        // survives without a pending read.
        _handler(std::move(request), Responder(exchange));
    } catch (const std::exception&) {
        HttpResponse failed;
        failed.status = 500;
        failed.body = HttpServer::ErrorBody("internal", "the server failed to answer", _requestId);
        // Does nothing if the handler answered before it threw, so the client does not get two
        // replies.
        exchange->Send(std::move(failed));
    }
}

namespace Detail {

// Covers a request dropped on the way, such as a queued job discarded without running. The body
// carries no request id, but a connection still sends its own in the X-Request-Id header.
Exchange::~Exchange() {
    if (_answered.load() || (!_session && !_sink)) return;
    HttpResponse failed;
    failed.status = 500;
    failed.body = HttpServer::ErrorBody("internal", "the server failed to answer", {});
    Send(std::move(failed));
}

bool Exchange::Send(HttpResponse response) {
    if (_answered.exchange(true)) return false;
    if (_sink) {
        _sink(std::move(response));
        return true;
    }
    std::shared_ptr<Session> session;
    {
        const std::lock_guard lock(_mutex);
        session = std::move(_session);
    }
    if (!session) return true;
    const std::uint64_t serial = _serial;
    auto executor = session->Executor();
    // Inline when answered on the connection's own thread (a handler that needed no worker): no
    // hand-over through the scheduler, which would wake another I/O thread.
    asio::dispatch(executor,
                   [session = std::move(session), serial, response = std::move(response)]() mutable {
                       session->Write(serial, std::move(response));
                   });
    return true;
}

void Exchange::SetDeadline(std::chrono::milliseconds limit, std::function<HttpResponse()> fallback) {
    std::shared_ptr<Session> session;
    {
        const std::lock_guard lock(_mutex);
        session = _session;
    }
    if (!session || _answered.load()) return;
    auto executor = session->Executor();
    asio::dispatch(
        executor, [session, serial = _serial, limit, self = _self, fallback = std::move(fallback)]() mutable {
            session->ArmDeadline(serial, limit, std::move(self), std::move(fallback));
        });
}

} // namespace Detail

// ---------------------------------------------------------------------------------------------------
// Listener
// ---------------------------------------------------------------------------------------------------

struct Listener : std::enable_shared_from_this<Listener> {
    // The acceptor and the retry timer live on the first context, whichever context a connection
    // is given, so accepting stays on one thread and `peer` needs no lock.
    Listener(HttpServer::Impl& server, HttpHandler h)
        : server(server), acceptor(server.contexts.front()->get_executor()), handler(std::move(h)),
          retry(acceptor.get_executor()) {}

    // Accepts onto the next I/O thread's context, with an executor type that needs no type erasure on
    // every operation.
    void Accept() {
        peer.emplace(server.NextContext().get_executor());
        acceptor.async_accept(*peer, [self = shared_from_this()](beast::error_code ec) {
            // The socket is taken out before OnAccept, which calls Accept again and fills `peer`
            // anew.
            IoSocket socket = std::move(*self->peer);
            self->peer.reset();
            self->OnAccept(ec, std::move(socket));
        });
    }

    void OnAccept(beast::error_code ec, IoSocket socket) {
        if (ec == asio::error::operation_aborted || server.stopping.load() || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: give closing connections a moment instead of spinning.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([self = shared_from_this()](beast::error_code) { self->Accept(); });
            return;
        }
        if (server.connections.fetch_add(1) >= server.options.maxConnections) {
            server.connections.fetch_sub(1);
            RefuseFull(std::move(socket), false);
        } else {
            // A proxy's connections are counted once their requests name the client (in OnHeader).
            beast::error_code unknown;
            const tcp::endpoint remote = socket.remote_endpoint(unknown);
            const std::string address = unknown ? std::string() : remote.address().to_string();
            const bool counted =
                server.options.maxConnectionsPerAddress > 0 &&
                !(server.options.forwardedAddresses && !unknown && IsLoopback(remote.address()));
            if (counted && !server.TakeAddress(address)) {
                server.connections.fetch_sub(1);
                RefuseFull(std::move(socket), true);
            } else {
                auto session = std::make_shared<Session>(server, std::move(socket), handler);
                if (counted) session->CountedFor(address);
                session->Start();
            }
        }
        Accept();
    }

    static void RefuseFull(IoSocket socket, bool perAddress) {
        static const auto kAnswer = [](const char* message) {
            const std::string body = HttpServer::ErrorBody("server_busy", message, {});
            return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: "
                   "1\r\nConnection: close\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
        };
        static const std::string kFull = kAnswer("the server holds all the connections it takes");
        static const std::string kAddressFull =
            kAnswer("this client address holds all the connections it may");
        auto held = std::make_shared<IoSocket>(std::move(socket));
        asio::async_write(*held, asio::buffer(perAddress ? kAddressFull : kFull),
                          [held](beast::error_code, std::size_t) {
                              beast::error_code ignored;
                              held->shutdown(tcp::socket::shutdown_both, ignored);
                              held->close(ignored);
                          });
    }

    HttpServer::Impl& server;
    asio::basic_socket_acceptor<tcp, IoExecutor> acceptor;
    HttpHandler handler;
    IoTimer retry;
    std::optional<IoSocket> peer; // the socket being accepted
};

// ---------------------------------------------------------------------------------------------------
// Server
// ---------------------------------------------------------------------------------------------------

HttpServer::HttpServer(HttpServerOptions options) : _impl(std::make_unique<Impl>(std::move(options))) {}

// Stop returns at once if the server was not started or has already stopped, so an earlier
// explicit Stop does no harm.
HttpServer::~HttpServer() {
    Stop();
}

int HttpServer::Listen(const std::string& host, int port, HttpHandler handler) {
    if (_impl->started) throw std::logic_error("Listen comes before Start");
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec) throw HttpBindError("cannot listen on " + host + ": not an IP address");
    auto listener = std::make_shared<Listener>(*_impl, std::move(handler));
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    const auto fail = [&](const char* step) {
        const std::string what = ec == asio::error::address_in_use ? "address in use" : ec.message();
        throw HttpBindError(std::string("cannot ") + step + " " + host + ":" + std::to_string(port) + ": " +
                            what);
    };
    listener->acceptor.open(endpoint.protocol(), ec);
    if (ec) fail("open");
    listener->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    listener->acceptor.bind(endpoint, ec);
    if (ec) fail("bind");
    listener->acceptor.listen(_impl->options.backlog, ec);
    if (ec) fail("listen on");
    const int bound = listener->acceptor.local_endpoint().port();
    _impl->listeners.push_back(std::move(listener));
    return bound;
}

void HttpServer::Start() {
    if (_impl->started) return;
    _impl->started = true;
    // The guards come before the threads, or a run() that found no work would return and end its
    // thread.
    for (auto& context : _impl->contexts)
        _impl->work.push_back(asio::make_work_guard(context->get_executor()));
    for (auto& listener : _impl->listeners) {
        asio::post(listener->acceptor.get_executor(), [listener] { listener->Accept(); });
    }
    for (auto& context : _impl->contexts) {
        _impl->threads.emplace_back([io = context.get()] { io->run(); });
    }
}

// Stops in stages: no new connections, then idle ones closed, then a wait of up to `stopTimeout`
// for the rest, then a forced close. It blocks and joins the I/O threads, so it must not be called
// from a handler running on one of them.
void HttpServer::Stop() {
    Impl& impl = *_impl;
    if (!impl.started || impl.stopped) return;
    impl.stopped = true;
    impl.stopping = true;
    for (auto& listener : impl.listeners) {
        // Posted because acceptors and timers may not be used from two threads at once; the close
        // has to run where accepting does.
        asio::post(listener->acceptor.get_executor(), [listener] {
            beast::error_code ignored;
            listener->acceptor.close(ignored);
            listener->retry.cancel();
        });
    }
    const auto forEachSession = [&](auto action) {
        // Declared outside the lock on purpose. If one of these became a session's last owner and
        // were released under the mutex, the destructor would call Unregister and lock the same
        // mutex again.
        std::vector<std::shared_ptr<Session>> live;
        {
            const std::lock_guard lock(impl.mutex);
            for (auto& [raw, weak] : impl.sessions) {
                if (auto session = weak.lock()) live.push_back(std::move(session));
            }
        }
        for (auto& session : live) {
            auto executor = session->Executor();
            asio::post(executor, [session = std::move(session), action] { action(*session); });
        }
    };
    forEachSession([](Session& session) { session.CloseIfIdle(); });
    {
        std::unique_lock lock(impl.mutex);
        // Returns as soon as the map is empty, at once if it already is. A request still with a
        // worker keeps its session listed, because its Exchange owns it.
        impl.drained.wait_for(lock, impl.options.stopTimeout, [&] { return impl.sessions.empty(); });
    }
    forEachSession([](Session& session) { session.Close(); });
    {
        std::unique_lock lock(impl.mutex);
        // The forced closes are only posted; this short wait lets them run and lets the cancelled
        // handlers release their sessions.
        impl.drained.wait_for(lock, std::chrono::milliseconds(200), [&] { return impl.sessions.empty(); });
    }
    // Sessions may remain if a worker still holds one, so the contexts are stopped rather than
    // left to run dry. They stay as members, so a late answer still has a context to be queued on,
    // though no thread will run it.
    impl.work.clear();
    for (auto& context : impl.contexts)
        context->stop();
    for (std::thread& thread : impl.threads)
        thread.join();
    impl.threads.clear();
}

// A snapshot that other threads may change at once; a connection being refused for lack of room is
// counted for a moment too.
std::size_t HttpServer::OpenConnections() const {
    return _impl->connections.load();
}

// These are the settled values: an `ioThreads` of 0 has already been replaced by the number of
// usable cores.
const HttpServerOptions& HttpServer::Options() const {
    return _impl->options;
}

} // namespace GameServer
