// Small helpers shared by the screens: short amounts with letter units, and the edges of a UI rectangle.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Varnel {

enum class CurrencyType { Default = 0, SI = 1 };

// Any rectangle given by the offsets of its lower-left and upper-right corners from its anchors.
template <typename R>
concept OffsetRect = requires(R rect) {
    rect.offsetMin.x;
    rect.offsetMin.y;
    rect.offsetMax.x;
    rect.offsetMax.y;
};

// The corner offsets alone, for code that has no engine rectangle at hand.
struct RectOffsets {
    struct Offset {
        float x = 0.0f;
        float y = 0.0f;
    };
    Offset offsetMin;
    Offset offsetMax;
};

namespace Detail {

inline constexpr std::size_t kShortScaleCount = 103;

// "", "A".."Z", then "AA".."CX": the unit at index i stands for 1000 to the power i + 1.
constexpr std::array<std::array<char, 3>, kShortScaleCount> BuildShortScaleLetters() {
    std::array<std::array<char, 3>, kShortScaleCount> letters{};
    for (std::size_t i = 1; i <= 26; ++i)
        letters[i] = {static_cast<char>('A' + (i - 1)), '\0', '\0'};
    for (std::size_t i = 27; i < kShortScaleCount; ++i) {
        const std::size_t n = i - 27;
        letters[i] = {static_cast<char>('A' + n / 26), static_cast<char>('A' + n % 26), '\0'};
    }
    return letters;
}
inline constexpr auto kShortScaleLetters = BuildShortScaleLetters();

constexpr std::array<std::string_view, kShortScaleCount> BuildShortScaleReference() {
    std::array<std::string_view, kShortScaleCount> names{};
    for (std::size_t i = 0; i < kShortScaleCount; ++i)
        names[i] = std::string_view(kShortScaleLetters[i].data());
    return names;
}

} // namespace Detail

class ExtensionMethods {
public:
    ExtensionMethods() = delete;

    static constexpr std::array<std::string_view, Detail::kShortScaleCount> ShortScaleReference =
        Detail::BuildShortScaleReference();

    // "1.5 A" for one and a half million. Amounts below a million are written in full; fractions are cut
    // (floored) after the third decimal. The separators are the invariant comma and point.
    static std::string ToCurrencyString(double value, CurrencyType currencyType = CurrencyType::Default);

    // Writes value with the pattern #,#.###: grouped digits, up to three fraction digits without
    // trailing zeros, no leading zero before the point. Rounds to the third decimal.
    static std::string FormatGroupedNumber(double value);

    template <OffsetRect R> static void SetLeft(R& rect, float left) { rect.offsetMin.x = left; }
    template <OffsetRect R> static void SetRight(R& rect, float right) { rect.offsetMax.x = -right; }
    template <OffsetRect R> static void SetTop(R& rect, float top) { rect.offsetMax.y = -top; }
    template <OffsetRect R> static void SetBottom(R& rect, float bottom) { rect.offsetMin.y = bottom; }
};

} // namespace Varnel
