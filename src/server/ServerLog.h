// The server's log lines: key=value text (the default) or one JSON object a line, and the id of the request
// being served on this thread in every line written while it is served.
#pragma once

#include <string>
#include <string_view>

namespace GameServer {

enum class ELogFormat { Text, Json };

// Parses "text" or "json"; throws ConfigError for anything else.
ELogFormat ParseLogFormat(const std::string& text);

// Makes the default logger write to stderr in `format`.
void ConfigureServerLog(ELogFormat format);

// While it lives, log lines from this thread carry request_id=<id>.
class RequestLogScope {
public:
    explicit RequestLogScope(std::string_view requestId);
    ~RequestLogScope();
    RequestLogScope(const RequestLogScope&) = delete;
    RequestLogScope& operator=(const RequestLogScope&) = delete;

private:
    std::string _previous;
};

// The id of the request this thread serves, empty when none.
std::string_view CurrentRequestId();

// One log message as the JSON format writes it (for tests and for the formatter): the message's own
// key=value pairs become members, the rest stays text in "msg".
std::string JsonLogLine(std::string_view time, std::string_view level, std::string_view message,
                        std::string_view requestId);

} // namespace GameServer
