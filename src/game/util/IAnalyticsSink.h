// Where analytics events go: the platform's analytics service fills this in; by default they are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Varnel {

struct AnalyticsParameter {
    std::string name;
    std::variant<std::int64_t, double, std::string> value;
};

class IAnalyticsSink {
public:
    virtual ~IAnalyticsSink() = default;
    virtual void LogEvent(const std::string& logevent, const std::vector<AnalyticsParameter>& parameters) = 0;
};

} // namespace Varnel
