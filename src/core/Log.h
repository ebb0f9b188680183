// The error log: one replaceable sink for the few error lines the runtime writes (standard error by default).
#pragma once

#include <functional>
#include <string_view>

namespace Core {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink and returns the previous one; an empty sink restores standard error.
LogSink SetErrorLogSink(LogSink sink);
void LogError(std::string_view line);

} // namespace Core
