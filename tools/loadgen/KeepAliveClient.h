// One keep-alive HTTP/1.1 connection with blocking calls, as lean as a client can be: loadgen's own
// cost per request must stay well below the server's, or the figures measure loadgen.
#pragma once

#include <string>
#include <string_view>

class KeepAliveClient {
public:
    struct Reply {
        int status = 0; // 0: no answer (connect, send or read failed, or the read timed out)
        std::string body;
    };

    KeepAliveClient(std::string host, int port, int timeoutSeconds = 30);
    ~KeepAliveClient();
    KeepAliveClient(const KeepAliveClient&) = delete;
    KeepAliveClient& operator=(const KeepAliveClient&) = delete;

    // Sends one request (a body only when `body` is not empty) and reads its answer. The connection is
    // opened when needed and closed after an answer that says "Connection: close" or any failure.
    Reply Request(std::string_view method, std::string_view path, std::string_view token, std::string_view body);

private:
    bool Connect();
    void Close();
    bool SendAll(const std::string& data);
    bool ReadReply(Reply& reply);

    std::string _host;
    int _port;
    int _timeoutSeconds;
    int _fd = -1;
    std::string _out; // the request being sent
    std::string _in;  // bytes read and not yet used
};
