/*
 * Turns doubles into readable amounts: grouped digits with up to three decimals below a million,
 * and a scaled number followed by a unit from there on. ToCurrencyString picks the form and cuts
 * the decimals, and FormatGroupedNumber does the printing for both.
 */
#include "game/util/ExtensionMethods.h"

#include <cmath>
#include <cstdio>

namespace Varnel {

namespace {

constexpr double kFullAmountLimit = 1000000.0;
constexpr int kLastUnit = static_cast<int>(Detail::kShortScaleCount) - 1;

double CutToThousandths(double signedValue) {
    // Rounds down on the signed value, so negatives move away from zero: 1.2349 gives 1.234 but
    // -1.2341 gives -1.235.
    return std::floor(signedValue * 1000.0) / 1000.0;
}

std::string GroupThousands(std::string_view digits) {
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    // A separator goes before every digit that has a multiple of three digits after it.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For "1234567" commas go before the 2 (six digits left) and the 5 (three left), giving
        // 1,234,567.
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

} // namespace

std::string ExtensionMethods::FormatGroupedNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    // The largest double has 309 integer digits; "%.3f" adds four more.
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.3f", std::fabs(value));
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    const std::size_t point = text.find('.');
    std::string_view integerPart = text.substr(0, point);
    std::string_view fraction = text.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    // A lone zero before the point is dropped, so 0.5 prints as ".5".
    if (integerPart == "0") integerPart = {};

    std::string result;
    // A value that rounds to nothing has no sign to show.
    if (value < 0 && !(integerPart.empty() && fraction.empty())) result.push_back('-');
    result += GroupThousands(integerPart);
    if (!fraction.empty()) {
        result.push_back('.');
        result += fraction;
    }
    return result;
}

std::string ExtensionMethods::ToCurrencyString(double value, CurrencyType /*currencyType*/) {
    double magnitude;
    double sign;
    if (value < 0) {
        magnitude = -value;
        sign = -1.0;
    } else if (value > 0) {
        magnitude = value;
        sign = 1.0;
    } else {
        // Zero of either sign, and not-a-number.
        return "0";
    }

    if (magnitude < kFullAmountLimit) return FormatGroupedNumber(CutToThousandths(sign * magnitude));

    int unit = -1;
    // The first division moves `unit` from -1 to 0. Values here are at least a million, so the
    // index is valid by the end: 2,500,000 becomes 2.5 with unit 1. Past the last unit the number
    // itself keeps growing.
    while (magnitude >= 1000.0 && unit < kLastUnit) {
        magnitude /= 1000.0;
        ++unit;
    }
    std::string result = FormatGroupedNumber(CutToThousandths(sign * magnitude));
    result.push_back(' ');
    result += ShortScaleReference[static_cast<std::size_t>(unit)];
    return result;
}

} // namespace Varnel
