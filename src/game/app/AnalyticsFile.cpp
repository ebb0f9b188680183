/*
 * Builds one event as a JSON object in memory, then appends it to the file, which is opened and
 * closed within the same call.
 */
#include "game/app/AnalyticsFile.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

namespace Varnel {

void AnalyticsFile::LogEvent(const std::string& logevent, const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::ordered_json line;
    line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    line["event"] = logevent;
    auto& params = line["parameters"] = nlohmann::ordered_json::object();
    for (const auto& p : parameters) {
        // A parameter name given twice keeps its last value.
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    }
    // Covers opening and writing only, so lines from two threads cannot mix.
    const std::lock_guard lock(_mutex);
    std::ofstream out(_file, std::ios::app | std::ios::binary);
    // Invalid UTF-8 in a name is replaced rather than thrown.
    if (out) out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace Varnel
