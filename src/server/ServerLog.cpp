// Log formatting. Messages are written as key=value pairs (event=... reason="..."), so the JSON form can
// give each pair a member of its own and log processors need no pattern of ours.
#include "server/ServerLog.h"

#include "server/Config.h"

#include <nlohmann/json.hpp>
#include <spdlog/formatter.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace GameServer {

namespace {

// Log lines are written either through a text pattern or as one JSON object, chosen in
// ConfigureServerLog. RequestLogScope puts a request's id into this per-thread string and restores
// the earlier one when it ends. Both formatters read the string while they format, on the thread
// that logs, so the id needs no lock and no argument at the log calls. The JSON formatter leaves
// the parsing of a message to JsonLogLine, which depends on no logger and can be called alone.
thread_local std::string tCurrentRequestId;

// Appends request_id=... to a text line when the message does not already name it.
class RequestIdFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        if (tCurrentRequestId.empty()) return;
        const std::string_view text(msg.payload.data(), msg.payload.size());
        // A plain substring search, so request_id= inside a quoted value also counts as naming it.
        if (text.find("request_id=") != std::string_view::npos) return;
        const std::string suffix = " request_id=" + tCurrentRequestId;
        dest.append(suffix.data(), suffix.data() + suffix.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        // The flag holds no state of its own, the id being per thread, so a new object is as good
        // as a copy.
        return std::make_unique<RequestIdFlag>();
    }
};

class JsonFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        spdlog::memory_buf_t time;
        _time.format(msg, time);
        std::string_view timeText(time.data(), time.size());
        // The pattern formatter ends its output with the platform's line ending, which would
        // otherwise become part of the "time" value.
        while (!timeText.empty() && (timeText.back() == '\n' || timeText.back() == '\r'))
            timeText.remove_suffix(1);
        const auto level = spdlog::level::to_string_view(msg.level);
        const std::string line =
            JsonLogLine(timeText, std::string_view(level.data(), level.size()),
                        std::string_view(msg.payload.data(), msg.payload.size()), tCurrentRequestId) +
            "\n";
        dest.append(line.data(), line.data() + line.size());
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<JsonFormatter>(); }

private:
    spdlog::pattern_formatter _time{"%Y-%m-%dT%H:%M:%S.%e%z"};
};

} // namespace

ELogFormat ParseLogFormat(const std::string& text) {
    if (text == "text") return ELogFormat::Text;
    if (text == "json") return ELogFormat::Json;
    // The match is exact: "JSON" or an empty text throws too.
    throw ConfigError("log format must be text or json");
}

void ConfigureServerLog(ELogFormat format) {
    // Creating a second logger under a registered name throws in spdlog, so an existing one is
    // reused and the format can be set again later.
    auto logger = spdlog::get("floorbreaker-server");
    if (!logger) logger = spdlog::stderr_logger_mt("floorbreaker-server");
    spdlog::set_default_logger(logger);
    if (format == ELogFormat::Json) {
        logger->set_formatter(std::make_unique<JsonFormatter>());
        return;
    }
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag has to be added before set_pattern, which compiles the pattern and must already
    // know what %* means.
    formatter->add_flag<RequestIdFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%e%z level=%l %v%*");
    logger->set_formatter(std::move(formatter));
}

// The old id is moved out before the new one is assigned, so scopes nest; they must end in reverse
// order, on the thread that opened them.
RequestLogScope::RequestLogScope(std::string_view requestId) : _previous(std::move(tCurrentRequestId)) {
    tCurrentRequestId.assign(requestId);
}

RequestLogScope::~RequestLogScope() {
    tCurrentRequestId = std::move(_previous);
}

// The view points into the thread's own string: copy it if it must outlive the current scope.
std::string_view CurrentRequestId() {
    return tCurrentRequestId;
}

std::string JsonLogLine(std::string_view time, std::string_view level, std::string_view message,
                        std::string_view requestId) {
    // Members keep their insertion order, so time and level lead. The message `ready port=80
    // who="a b"` gives port "80", who "a b", then msg "ready"; values stay strings.
    nlohmann::ordered_json line;
    line["time"] = time;
    line["level"] = level;
    std::string rest;
    // key=value and key="quoted value" pairs; anything else is kept as text.
    std::size_t i = 0;
    while (i < message.size()) {
        while (i < message.size() && message[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < message.size() && message[i] != ' ' && message[i] != '=')
            ++i;
        const std::string_view key = message.substr(start, i - start);
        // A word that starts with '=' has an empty key and is kept as text.
        if (i < message.size() && message[i] == '=' && !key.empty()) {
            ++i;
            std::string value;
            if (i < message.size() && message[i] == '"') {
                ++i;
                // There are no escapes: the value ends at the next quote, or at the end of the
                // message if none follows.
                while (i < message.size() && message[i] != '"')
                    value += message[i++];
                if (i < message.size()) ++i;
            } else {
                while (i < message.size() && message[i] != ' ')
                    value += message[i++];
            }
            // Renamed so that a pair in the message cannot overwrite the line's own time or level.
            // Other repeated keys keep their last value.
            if (key == "time" || key == "level") {
                line["field_" + std::string(key)] = value;
            } else {
                line[std::string(key)] = value;
            }
        } else {
            while (i < message.size() && message[i] != ' ')
                ++i;
            if (!rest.empty()) rest += ' ';
            rest.append(message.substr(start, i - start));
        }
    }
    if (!rest.empty()) line["msg"] = rest;
    if (!requestId.empty() && !line.contains("request_id")) line["request_id"] = requestId;
    // Invalid UTF-8 is replaced instead of making dump throw, so a bad byte from a client cannot
    // lose the line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace GameServer
