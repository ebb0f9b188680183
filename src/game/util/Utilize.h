// Convenience wrappers reached as one instance: random numbers, analytics events and translations.
#pragma once

#include "core/Singleton.h"
#include "game/util/IAnalyticsSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel {

class Utilize : public Core::Singleton<Utilize> {
public:
    // The translation of a term key in the current language, or nothing when the term is missing.
    using Translator = std::function<std::optional<std::string>(std::string_view id)>;

    // Uniform in [min, max); equal bounds give min; a reversed range (max < min) throws
    // std::invalid_argument.
    int GetRandomNumberFromInt(int min, int max);
    // Uniform in [min, max], both ends included; min > max or a NaN bound throws std::invalid_argument.
    float GetRandomNumberFromFloat(float min, float max);
    void SetAnalyticsEvent(const std::string& logevent,
                           const std::vector<AnalyticsParameter>& parameters = {});
    // A missing term, or no translator at all, shows the key itself.
    std::string GetLocalization(const std::string& id) const;

    // Null drops analytics events again.
    void SetAnalyticsSink(std::shared_ptr<IAnalyticsSink> sink) { _analyticsSink = std::move(sink); }
    // Empty makes every term show its key again.
    void SetTranslator(Translator translator) { _translator = std::move(translator); }
    // Makes the random draws repeatable.
    void Seed(std::uint32_t seed) { _random.seed(seed); }

protected:
    Utilize();

private:
    std::mt19937 _random;
    std::shared_ptr<IAnalyticsSink> _analyticsSink;
    Translator _translator;
};

} // namespace Varnel
