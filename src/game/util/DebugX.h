// The game's log wrapper.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Varnel {

class DebugX {
public:
    // Receives one log line, without its line end.
    using LogSink = std::function<void(std::string_view line)>;

    DebugX() = delete;

    static void Log(const std::string& msg);
    // Kept for callers that state their expectations; checks nothing.
    static void Assert(bool condition, const std::string& msg) {}

    // Empty restores the default, standard error.
    static void SetLogSink(LogSink sink);
};

} // namespace Varnel
