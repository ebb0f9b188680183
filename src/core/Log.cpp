// The error log sink, guarded so worker threads may log too.
#include "core/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Core {

namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

} // namespace

LogSink SetErrorLogSink(LogSink sink) {
    const std::lock_guard lock(SinkMutex());
    return std::exchange(Sink(), std::move(sink));
}

void LogError(std::string_view line) {
    LogSink sink;
    {
        const std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    // Called outside the lock, so a sink that logs again cannot deadlock.
    if (sink) {
        sink(line);
    } else {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
}

} // namespace Core
