#include "game/util/Utilize.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Varnel {

Utilize::Utilize() : _random(std::random_device{}()) {}

int Utilize::GetRandomNumberFromInt(int min, int max) {
    // A roll between equal bounds (a battle range of one value) has only min to give.
    if (max == min) return min;
    if (max < min) {
        throw std::invalid_argument("GetRandomNumberFromInt: the range [" + std::to_string(min) + ", " +
                                    std::to_string(max) + ") is reversed");
    }
    std::uniform_int_distribution<int> distribution(min, max - 1);
    return distribution(_random);
}

float Utilize::GetRandomNumberFromFloat(float min, float max) {
    if (std::isnan(min) || std::isnan(max) || min > max) {
        throw std::invalid_argument("GetRandomNumberFromFloat: min must not exceed max");
    }
    if (min == max) return min;
    // The distribution excludes its upper bound; the next float up lets max itself be drawn.
    std::uniform_real_distribution<float> distribution(
        min, std::nextafter(max, std::numeric_limits<float>::max()));
    const float drawn = distribution(_random);
    // The distribution may round up onto its excluded bound.
    return drawn > max ? max : drawn;
}

void Utilize::SetAnalyticsEvent(const std::string& logevent,
                                const std::vector<AnalyticsParameter>& parameters) {
    if (_analyticsSink) _analyticsSink->LogEvent(logevent, parameters);
}

std::string Utilize::GetLocalization(const std::string& id) const {
    if (_translator) {
        if (auto translated = _translator(id)) return std::move(*translated);
    }
    return id;
}

} // namespace Varnel
