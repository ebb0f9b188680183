/*
 * Passes each log message to a replaceable sink, or to standard error when none is set.
 */
#include "game/util/DebugX.h"

#include <iostream>
#include <utility>

namespace Varnel {

namespace {

DebugX::LogSink& Sink() {
    // Built on first use, so logging from another file's static initialiser works.
    static DebugX::LogSink sink;
    return sink;
}

} // namespace

void DebugX::Log(const std::string& msg) {
    if (const auto& sink = Sink()) {
        sink(msg);
        return;
    }
    std::clog << msg << '\n';
}

void DebugX::SetLogSink(LogSink sink) {
    Sink() = std::move(sink);
}

} // namespace Varnel
