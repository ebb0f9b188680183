// Analytics on the desktop: every event appended as one JSON line ({"time", "event", "parameters"}) to
// a file in the data directory, where a developer can read or process it.
#pragma once

#include "game/util/IAnalyticsSink.h"

#include <filesystem>
#include <mutex>

namespace Varnel {

class AnalyticsFile final : public IAnalyticsSink {
public:
    explicit AnalyticsFile(std::filesystem::path file) : _file(std::move(file)) {}
    // A line that cannot be written is dropped: analytics never stop the game.
    void LogEvent(const std::string& logevent, const std::vector<AnalyticsParameter>& parameters) override;
    const std::filesystem::path& File() const { return _file; }

private:
    std::filesystem::path _file;
    std::mutex _mutex;
};

} // namespace Varnel
