// The HTTP layer alone, with a small handler: idle and slow clients cost no thread, header and body
// limits, strict framing, keep-alive, the connection cap and the graceful stop.
#include "server/api/HttpServer.h"

#include "RawClient.h"

#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace GameServer::Test {
namespace {

using namespace std::chrono_literals;

// The last \r\n is the blank line that ends the header, so extra must be whole lines that each end
// in \r\n. With no extra the text ends "Host: t\r\n\r\n".
std::string Get(const std::string& path, const std::string& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

// Content-Length is counted from body, so the two agree. extra is placed among the header lines,
// after the Host and length written here; a test that passes another Host line therefore sends two
// of them.
std::string Post(const std::string& path, const std::string& body, const std::string& extra = {}) {
    return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + extra + "\r\n" + body;
}

// The server's callbacks fill _held, _heldBodies and _records while the test's own thread reads
// them, so _mutex guards all three.
class HttpServerTest : public testing::Test {
protected:
    // "/echo" answers the body it got; "/hold" is answered only when the test says so.
    void Start(HttpServerOptions options) {
        // This replaces any observer a test has put in its options. Route and request id are
        // copied into strings of the Record's own, so they stay valid whatever becomes of the
        // server's record after the callback.
        options.observer = [this](const HttpRequestRecord& record) {
            const std::lock_guard lock(_mutex);
            _records.push_back({std::string(record.route), record.status, std::string(record.requestId)});
        };
        _server = std::make_unique<HttpServer>(std::move(options));
        // Port 0 lets the system pick a free port, and the tests connect to the one Listen
        // returns. The handler is in place before Start.
        _port = _server->Listen("127.0.0.1", 0, [this](HttpRequest request, Responder responder) {
            // The handler returns without answering and keeps the responder, so the request stays
            // in flight until a test sends through it. Responder and body are pushed under one
            // lock, so the same index in both vectors belongs to the same request.
            if (request.path == "/hold") {
                const std::lock_guard lock(_mutex);
                _held.push_back(responder);
                _heldBodies.push_back(request.body);
                return;
            }
            HttpResponse response;
            if (request.path == "/headers") {
                // The first two headers are meant to reach the client, the other three are not: a
                // length that contradicts the echoed body, a Connection header, and a value whose
                // line break would start a header of its own if written out as it is.
                response.headers = {{"Retry-After", "3"},
                                    {"Content-Type", "text/plain"},
                                    {"Content-Length", "999"},
                                    {"Connection", "close"},
                                    {"X-Split", "a\r\nX-Injected: 1"}};
            }
            response.route = "echo";
            response.body = request.body;
            responder.Send(std::move(response));
        });
        _server->Start();
    }

    // _server is null when a test has already reset it. After a test that calls Stop itself and
    // keeps the server, this is a second Stop, so Stop has to bear being called twice.
    void TearDown() override {
        if (_server) _server->Stop();
    }

    // Tests poll this to learn that the handler has taken a /hold request. A Send that succeeded
    // on the client's side does not show that yet.
    std::size_t Held() {
        const std::lock_guard lock(_mutex);
        return _held.size();
    }

    struct Record {
        std::string route;
        int status;
        std::string requestId;
    };

    // Declared before the mutex and vectors, the server would be destroyed after them, while its
    // callbacks still point at them through this. That is why TearDown stops it first.
    std::unique_ptr<HttpServer> _server;
    int _port = 0;
    std::mutex _mutex;
    std::vector<Responder> _held;
    std::vector<std::string> _heldBodies; // the body of each held request
    std::vector<Record> _records;
};

TEST_F(HttpServerTest, IdleAndSlowClientsDoNotKeepOthersWaiting) {
    HttpServerOptions options;
    // With a single I/O thread, one connection that occupied its thread while waiting would be
    // enough to starve the client below.
    options.ioThreads = 1;
    Start(options);
    // Far more idle connections and half-sent headers than the server has threads.
    std::vector<RawClient> idle;
    for (int i = 0; i < 300; ++i)
        idle.emplace_back(_port);
    std::vector<RawClient> slow;
    for (int i = 0; i < 100; ++i) {
        slow.emplace_back(_port);
        // No blank line follows, so the header stays unfinished and the server has to go on
        // waiting for the rest.
        slow.back().Send("POST /echo HTTP/1.1\r\nHost: t\r\n");
    }
    RawClient client(_port);
    ASSERT_TRUE(client.Send(Post("/echo", "ping")));
    const std::string response = client.ReadResponse();
    EXPECT_EQ(StatusOf(response), 200);
    EXPECT_EQ(BodyOf(response), "ping");
    // Keep-alive: the same connection serves the next one, and two pipelined ones in order.
    ASSERT_TRUE(client.Send(Post("/echo", "one") + Post("/echo", "two")));
    // Both requests went out in one write, so reading "one" before "two" shows that the answers
    // keep the order of the requests.
    EXPECT_EQ(BodyOf(client.ReadResponse()), "one");
    EXPECT_EQ(BodyOf(client.ReadResponse()), "two");
}

TEST_F(HttpServerTest, IdleAndHeaderTimeOutsCloseTheConnection) {
    HttpServerOptions options;
    // The silent client never sends a byte and so falls under the idle limit. The trickling one
    // starts its header at once and falls under the header limit.
    options.idleTimeout = 200ms;
    options.headerTimeout = 300ms;
    Start(options);
    RawClient idle(_port);
    EXPECT_TRUE(idle.ClosedWithin(10s));

    // One header line every 100 ms would hold the connection for ever without a limit on the whole header.
    RawClient trickle(_port);
    ASSERT_TRUE(trickle.Send("GET /echo HTTP/1.1\r\n"));
    bool closed = false;
    for (int line = 0; line < 100 && !closed; ++line) {
        // A failed Send means the connection has gone; otherwise ClosedWithin both watches for the
        // close and paces the loop. The gaps of about 100 ms stay below the 300 ms limit, so a
        // clock restarted by each line would not run out, and the loop would end after 100 lines
        // with closed still false.
        closed = !trickle.Send("X-Line-" + std::to_string(line) + ": x\r\n") || trickle.ClosedWithin(100ms);
    }
    EXPECT_TRUE(closed);
}

TEST_F(HttpServerTest, OversizedHeadersAndBodiesAreRefusedAtOnce) {
    HttpServerOptions options;
    options.bodyTimeout = 60s; // a refusal that waited for the body would not come within the read limit
    Start(options);
    std::string manyFields;
    // With Host this makes 101 fields in about 1 KB, so it tests the number of fields. The next
    // case does the reverse: two fields, one of them 20000 characters long.
    for (int i = 0; i < 100; ++i)
        manyFields += "X-F" + std::to_string(i) + ": v\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
        const char* code;
    };
    // The impossible length is sent with no body at all, so its 413 has to come from the declared
    // number alone.
    const std::vector<Case> cases{
        {.name = "too many fields",
         .request = Get("/echo", manyFields),
         .status = 431,
         .code = "headers_too_large"},
        {.name = "one huge field",
         .request = Get("/echo", "X-Big: " + std::string(20000, 'a') + "\r\n"),
         .status = 431,
         .code = "headers_too_large"},
        {.name = "impossible content length",
         .request = "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999999\r\n\r\n",
         .status = 413,
         .code = "payload_too_large"},
        {.name = "body over the limit",
         .request = Post("/echo", std::string(20000, 'b')),
         .status = 413,
         .code = "payload_too_large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(_port);
        // The result is not checked, because the server may refuse and close before it has taken
        // the whole request. What counts is the answer read next.
        client.Send(c.request);
        const std::string response = client.ReadResponse(10s);
        EXPECT_EQ(StatusOf(response), c.status);
        // With exceptions turned off, text that is not JSON gives a discarded value. That is not
        // an object, so the assertion below fails instead of the parse throwing.
        const auto body = nlohmann::json::parse(BodyOf(response), nullptr, false);
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body["error"]["code"], c.code);
        EXPECT_TRUE(body["error"]["request_id"].is_string());
        EXPECT_TRUE(client.ClosedWithin(5s)); // what follows a refused header is not read
    }
    // A million header lines (over 100 MB) are cut off after the first few kilobytes: the server
    // answers and closes, so the sender is stopped long before the end.
    RawClient flood(_port);
    flood.Send("GET /echo HTTP/1.1\r\n");
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "X-Header: some value\r\n";
    // The loop goes on until a Send fails, since a write can still succeed locally just after the
    // other side has closed.
    bool refused = false;
    for (int chunk = 0; chunk < 1000 && !refused; ++chunk)
        refused = !flood.Send(lines);
    EXPECT_TRUE(refused);
}

TEST_F(HttpServerTest, AmbiguousFramingIsRefused) {
    Start({});
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // Where a body ends decides where the next request on the connection begins. In the first case
    // a reader that trusts the 4 would take "abcd" and leave "e" as the start of another request,
    // while one that trusts the 5 would take it all.
    const std::vector<Case> cases{
        {.name = "conflicting lengths",
         .request = "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nabcde",
         .status = 400},
        {.name = "chunked and a length",
         .request = "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nContent-Length: "
                    "4\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
         .status = 400},
        {.name = "a length and then chunked",
         .request =
             "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\nabcd",
         .status = 400},
        {.name = "an encoding we do not read",
         .request =
             "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd",
         .status = 400},
        {.name = "a length that is not a number",
         .request = "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 4x\r\n\r\nabcd",
         .status = 400},
        {.name = "chunked alone is fine",
         .request =
             "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
         .status = 200},
        {.name = "a range is ignored",
         .request = Post("/echo", "abcdef", "Range: bytes=0-1\r\n"),
         .status = 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(_port);
        client.Send(c.request);
        const std::string response = client.ReadResponse();
        EXPECT_EQ(StatusOf(response), c.status);
        if (c.status == 200) {
            // The chunked case must come back as "abcd", without its chunk sizes. The range case
            // must come back as all of "abcdef"; had bytes 0-1 been honoured, it would be "ab".
            EXPECT_TRUE(BodyOf(response) == "abcd" || BodyOf(response) == "abcdef") << BodyOf(response);
        }
    }
}

// Headers another reader of the same bytes could take differently from us are refused, not repaired.
TEST_F(HttpServerTest, LooseHeadersAreRefused) {
    Start({});
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // The cases without Host are written out by hand because Post adds one. For the same reason a
    // single extra Host line is enough to make two.
    const std::vector<Case> cases{
        {.name = "HTTP/1.1 without Host",
         .request = "POST /echo HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd",
         .status = 400},
        {.name = "two Host headers", .request = Post("/echo", "abcd", "Host: u\r\n"), .status = 400},
        {.name = "a line folded with a space",
         .request = Post("/echo", "abcd", "X-Note: a\r\n b\r\n"),
         .status = 400},
        {.name = "a line folded with a tab",
         .request = Post("/echo", "abcd", "X-Note: a\r\n\tb\r\n"),
         .status = 400},
        {.name = "two Authorization headers",
         .request = Post("/echo", "abcd", "Authorization: Bearer one\r\nAuthorization: Bearer two\r\n"),
         .status = 400},
        {.name = "HTTP/1.0 needs no Host",
         .request = "POST /echo HTTP/1.0\r\nContent-Length: 4\r\n\r\nabcd",
         .status = 200},
        {.name = "one of each is fine",
         .request = Post("/echo", "abcd", "Authorization: Bearer one\r\n"),
         .status = 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(_port);
        client.Send(c.request);
        const std::string response = client.ReadResponse();
        EXPECT_EQ(StatusOf(response), c.status);
        if (c.status == 200) {
            EXPECT_EQ(BodyOf(response), "abcd");
        } else {
            // The error code is looked for in the whole response. The connection must then close,
            // so the bytes after a refused header are not taken for another request.
            EXPECT_NE(response.find("bad_request"), std::string::npos) << response;
            EXPECT_TRUE(client.ClosedWithin(5s));
        }
    }
    // A request split across many small writes is still read whole.
    RawClient slow(_port);
    // The cuts fall inside the version, inside two header names and between the \r and \n of the
    // blank line. The last piece finishes the header and brings the whole body "ok" with it.
    for (const char* piece :
         {"POST /echo HT", "TP/1.1\r\nHo", "st: t\r\nContent-Len", "gth: 2\r\n", "\r", "\nok"}) {
        ASSERT_TRUE(slow.Send(piece));
        // The pause gives each piece a chance to arrive by itself; sent back to back, TCP could
        // join them into one read.
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(BodyOf(slow.ReadResponse()), "ok");
}

TEST_F(HttpServerTest, ConnectionsBeyondTheCapGetABusyAnswer) {
    HttpServerOptions options;
    options.maxConnections = 3;
    Start(options);
    std::vector<RawClient> held;
    for (int i = 0; i < 3; ++i) {
        held.emplace_back(_port);
        held.back().Send(Post("/echo", "x"));
        ASSERT_EQ(StatusOf(held.back().ReadResponse()), 200); // surely accepted and counted
    }
    RawClient extra(_port);
    // Nothing has been sent on this connection, so the 503 must come from connecting alone, not in
    // reply to a request.
    const std::string response = extra.ReadResponse();
    EXPECT_EQ(StatusOf(response), 503);
    EXPECT_NE(response.find("server_busy"), std::string::npos);
    held.pop_back();
    // Once one has gone, a new one is taken again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The server may notice the closed connection a little later, so the first attempts can
        // still be answered 503. One 200 passes the test, and the failure below is reached only
        // when all 100 attempts are refused.
        RawClient next(_port);
        next.Send(Post("/echo", "y"));
        if (StatusOf(next.ReadResponse()) == 200) return;
        std::this_thread::yield();
    }
    ADD_FAILURE() << "the freed connection was never taken again";
}

TEST_F(HttpServerTest, StopFinishesRequestsInFlightAndClosesIdleConnectionsAtOnce) {
    HttpServerOptions options;
    // The limit is twice the 30 s checked at the end, so a stop that had waited it out for the
    // idle connections would fail that check.
    options.stopTimeout = 60s;
    Start(options);
    std::vector<RawClient> idle;
    for (int i = 0; i < 20; ++i) {
        idle.emplace_back(_port);
        idle.back().Send(Post("/echo", "x"));
        ASSERT_EQ(StatusOf(idle.back().ReadResponse()), 200); // now idle on keep-alive
    }
    RawClient busy(_port);
    busy.Send(Post("/hold", "x"));
    // Stop must find this request already with the handler; otherwise the test would not show what
    // happens to one in flight. The count bounds the wait, and the assertion below reports when it
    // ran out.
    for (int i = 0; i < 10000 && Held() == 0; ++i)
        std::this_thread::yield();
    ASSERT_EQ(Held(), 1u);

    const auto started = std::chrono::steady_clock::now();
    // Stop is expected to wait for the held request, which this thread answers later, so calling
    // it here would block the test. The idle clients are checked while that request is still open,
    // which shows their closing does not depend on it.
    std::thread stopper([this] { _server->Stop(); });
    for (RawClient& client : idle)
        EXPECT_TRUE(client.ClosedWithin(10s));
    HttpResponse late;
    late.body = "done";
    {
        const std::lock_guard lock(_mutex);
        // The observer takes _mutex too, so Send must not run it on this thread while the lock is
        // held here.
        _held.front().Send(late);
    }
    const std::string response = busy.ReadResponse();
    EXPECT_EQ(StatusOf(response), 200);
    EXPECT_EQ(BodyOf(response), "done");
    EXPECT_NE(response.find("Connection: close"), std::string::npos);
    stopper.join();
    // Far inside the stop time-out: nothing waited for the idle connections.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(HttpServerTest, AnswersFromOtherThreadsReachTheirOwnConnections) {
    HttpServerOptions options;
    options.ioThreads = 4;
    Start(options);
    constexpr int kClients = 24;
    std::vector<RawClient> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back(_port);
        // The body names the client, so a mixed-up answer can be told from the right one.
        ASSERT_TRUE(clients.back().Send(Post("/hold", "client-" + std::to_string(i))));
    }
    for (int i = 0; i < 100000 && Held() < kClients; ++i)
        std::this_thread::yield();
    ASSERT_EQ(Held(), static_cast<std::size_t>(kClients));
    // Answered from threads of their own, last first, while the connections sit on different I/O threads.
    std::vector<std::thread> senders;
    {
        const std::lock_guard lock(_mutex);
        for (int i = kClients - 1; i >= 0; --i) {
            // Requests are held in order of arrival, which need not be the order of the clients.
            // If client 7 arrived fourth, _held[3] goes with "client-7" and the answer is
            // "answer-to-client-7", which only client 7 expects. Each thread captures copies, so
            // it needs neither the lock nor the vectors.
            senders.emplace_back([responder = _held[i], body = _heldBodies[i]] {
                HttpResponse response;
                response.body = "answer-to-" + body;
                responder.Send(std::move(response));
            });
        }
    }
    for (std::thread& sender : senders)
        sender.join();
    for (int i = 0; i < kClients; ++i) {
        const std::string response = clients[i].ReadResponse();
        EXPECT_EQ(StatusOf(response), 200);
        EXPECT_EQ(BodyOf(response), "answer-to-client-" + std::to_string(i));
        // Still kept alive, on whichever thread it is.
        ASSERT_TRUE(clients[i].Send(Post("/echo", "again")));
        EXPECT_EQ(BodyOf(clients[i].ReadResponse()), "again");
    }
}

TEST_F(HttpServerTest, AHandlersHeadersCannotChangeTheFraming) {
    Start({});
    RawClient client(_port);
    ASSERT_TRUE(client.Send(Post("/headers", "body")));
    const std::string response = client.ReadResponse();
    // The cut keeps the \r\n of the last header line and drops the blank line and body. Every
    // header, the last included, can then be matched as "\r\nName: value\r\n", and text in the
    // body cannot be mistaken for a header.
    const std::string head = response.substr(0, response.find("\r\n\r\n") + 2);
    EXPECT_EQ(StatusOf(response), 200);
    EXPECT_EQ(BodyOf(response), "body");
    EXPECT_NE(head.find("\r\nRetry-After: 3\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << head;
    // The handler's type must replace a JSON one, not stand beside it.
    EXPECT_EQ(head.find("application/json"), std::string::npos) << head;
    // 4 is the size of the echoed "body"; the handler's 999 would leave the client waiting for
    // bytes that never come.
    EXPECT_NE(head.find("\r\nContent-Length: 4\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("999"), std::string::npos) << head;
    // Under HTTP/1.1 a connection persists unless a header says otherwise, so none is expected
    // here at all.
    EXPECT_EQ(head.find("Connection"), std::string::npos) << head;
    EXPECT_EQ(head.find("Injected"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Request-Id: "), std::string::npos) << head;
    // The connection stays open: the handler's "Connection: close" was not taken.
    ASSERT_TRUE(client.Send(Post("/echo", "next")));
    EXPECT_EQ(BodyOf(client.ReadResponse()), "next");
}

TEST_F(HttpServerTest, TheObserverSeesEveryAnswer) {
    Start({});
    RawClient client(_port);
    client.Send(Post("/echo", "a"));
    const std::string ok = client.ReadResponse();
    client.Send("POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab");
    client.ReadResponse();
    client.ClosedWithin(5s);
    // A client that has its answer cannot tell whether the observer has run for it, so the records
    // are read after the stop.
    _server->Stop();
    const std::lock_guard lock(_mutex);
    ASSERT_EQ(_records.size(), 2u);
    EXPECT_EQ(_records[0].route, "echo");
    EXPECT_EQ(_records[0].status, 200);
    EXPECT_NE(ok.find("X-Request-Id: " + _records[0].requestId), std::string::npos);
    // The request with two lengths is refused before the handler could name a route, yet it is
    // recorded like the others.
    EXPECT_EQ(_records[1].route, "none");
    EXPECT_EQ(_records[1].status, 400);
    EXPECT_NE(_records[0].requestId, _records[1].requestId);
}

// One client address cannot take every connection: beyond its share it is answered busy, while other
// addresses are still served. Behind a proxy the share goes by the address the proxy forwards.
TEST_F(HttpServerTest, OneAddressHoldsOnlyItsShareOfTheConnections) {
    for (const bool forwarded : {false, true}) {
        SCOPED_TRACE(forwarded ? "behind a proxy" : "direct");
        HttpServerOptions options;
        options.maxConnectionsPerAddress = 3;
        options.forwardedAddresses = forwarded;
        Start(options);
        // Direct clients come from two loopback addresses; through the proxy all from 127.0.0.1.
        const char* greedy = forwarded ? nullptr : "127.0.0.2";
        const char* other = forwarded ? nullptr : "127.0.0.3";
        // Through the proxy both clients connect from the same address and differ only in this
        // header. The neighbour's 200 therefore shows that the share goes by the forwarded
        // address.
        const std::string greedyHeader = forwarded ? "X-Forwarded-For: 10.1.1.1, 203.0.113.9\r\n" : "";
        const std::string otherHeader = forwarded ? "X-Forwarded-For: 198.51.100.7\r\n" : "";
        std::vector<RawClient> held;
        for (int i = 0; i < 3; ++i) {
            held.emplace_back(_port, greedy);
            ASSERT_TRUE(held.back().Connected());
            // Behind a proxy the address is known only once a header has been read, so each
            // connection makes a full request to be sure it is counted.
            held.back().Send(Post("/echo", "x", greedyHeader));
            ASSERT_EQ(StatusOf(held.back().ReadResponse()), 200);
        }
        RawClient over(_port, greedy);
        over.Send(Post("/echo", "x", greedyHeader));
        const std::string refused = over.ReadResponse();
        EXPECT_EQ(StatusOf(refused), 503);
        // The wording tells this refusal from the 503 for the cap on all connections.
        EXPECT_NE(refused.find("client address"), std::string::npos) << refused;
        RawClient neighbour(_port, other);
        neighbour.Send(Post("/echo", "y", otherHeader));
        EXPECT_EQ(StatusOf(neighbour.ReadResponse()), 200);
        // A connection given back is the address's to use again.
        held.pop_back();
        bool taken = false;
        // The server may see the close late, so this retries for about 6 s of pauses. Each refused
        // client is destroyed before the next try and so does not use up the share itself.
        for (int attempt = 0; attempt < 600 && !taken; ++attempt) {
            RawClient again(_port, greedy);
            again.Send(Post("/echo", "z", greedyHeader));
            taken = StatusOf(again.ReadResponse()) == 200;
            if (!taken) std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(taken);
        // The next round needs a server with other options, so this one is stopped and dropped
        // first. After the last round TearDown finds a null pointer and does nothing.
        _server->Stop();
        _server.reset();
    }
}

TEST_F(HttpServerTest, ABusyPortIsReportedAsInUse) {
    Start({});
    HttpServer second({});
    try {
        // The port is the one the first server really got; 0 would simply give the second server
        // another free one. An exception of a different type is not caught here and fails the test
        // as well.
        second.Listen("127.0.0.1", _port, [](HttpRequest, Responder) {});
        ADD_FAILURE() << "bound a port in use";
    } catch (const HttpBindError& e) {
        EXPECT_NE(std::string(e.what()).find("address in use"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace GameServer::Test
