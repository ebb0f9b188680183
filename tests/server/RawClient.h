// A bare TCP client for tests that must send what a well-behaved HTTP library never would: partial
// headers, conflicting framing, thousands of idle connections.
#pragma once

#include <chrono>
#include <string>

namespace GameServer::Test {

class RawClient {
public:
    // Connects to 127.0.0.1:port, from the loopback address `from` when given (127.0.0.2, say: another
    // client address on this machine); Connected() says whether it worked.
    explicit RawClient(int port, const char* from = nullptr);
    ~RawClient();
    RawClient(RawClient&& other) noexcept;
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    RawClient& operator=(RawClient&&) = delete;

    bool Connected() const { return _fd >= 0; }
    // False when the peer has closed or the write failed.
    bool Send(const std::string& bytes);
    // Reads one HTTP response (header and Content-Length body), waiting at most `limit`. Empty when the
    // connection closed or nothing complete came in time.
    std::string ReadResponse(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True when the peer closes the connection within `limit` (any bytes before that are dropped).
    bool ClosedWithin(std::chrono::milliseconds limit);

private:
    int _fd = -1;
    std::string _pending;
};

// The status code of a response read by ReadResponse; 0 for none.
int StatusOf(const std::string& response);
// The body of a response.
std::string BodyOf(const std::string& response);

} // namespace GameServer::Test
