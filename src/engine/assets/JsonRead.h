// Small checked readers for the JSON assets: each names the member it failed on.
#pragma once

#include "engine/render/Types.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace Engine::JsonRead {

// Carries a failed check out of nested readers. Being separate from the library's exceptions, it
// can be caught on its own and its text used as the error.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Always throws, so code after a failed check is not reached and may rely on the check having
// held.
[[noreturn]] inline void Fail(const std::string& where, const std::string& what) {
    throw Error(where + ": " + what);
}

// Members are looked up with find, which finds nothing in a value that is not an object; without
// this check an array would pass for an object with all members absent. The result is the
// reference passed in, so it lives no longer than the document.
inline const nlohmann::json& Object(const nlohmann::json& value, const std::string& where) {
    if (!value.is_object()) Fail(where, "expected an object");
    return value;
}

// The fallback stands in only for an absent member and is not checked itself. A member that is
// present with the wrong type, null included, fails.
inline float Number(const nlohmann::json& object, const char* key, float fallback, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (!found->is_number()) Fail(where + "." + key, "expected a number");
    const double value = found->get<double>();
    // NaN is the only value unequal to itself. The limits refuse infinities and stay well inside
    // the range of a float, so the cast below cannot overflow.
    if (!(value == value) || value > 1e30 || value < -1e30)
        Fail(where + "." + key, "expected a finite number");
    return static_cast<float>(value);
}

inline std::string String(const nlohmann::json& object, const char* key, const std::string& where,
                          const std::string& fallback = {}) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (!found->is_string()) Fail(where + "." + key, "expected a string");
    return found->get<std::string>();
}

inline bool Bool(const nlohmann::json& object, const char* key, bool fallback, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (!found->is_boolean()) Fail(where + "." + key, "expected true or false");
    return found->get<bool>();
}

// [x, y]
inline Vec2 Pair(const nlohmann::json& object, const char* key, Vec2 fallback, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    // The tests run left to right, so the elements are touched only once the value is known to be
    // an array of exactly two.
    if (!found->is_array() || found->size() != 2 || !(*found)[0].is_number() || !(*found)[1].is_number()) {
        Fail(where + "." + key, "expected [x, y]");
    }
    return {(*found)[0].get<float>(), (*found)[1].get<float>()};
}

// "rrggbb" or "rrggbbaa"
inline Color ParseColor(const std::string& text, const std::string& where) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Both accepted lengths are even and fill at most four channels, so the loop below stays
    // inside the text and the array.
    if (text.size() != 6 && text.size() != 8)
        Fail(where, "colour \"" + text + "\" is not rrggbb or rrggbbaa");
    // Alpha starts at 255, so six digits give an opaque colour: "ff8000" becomes 255, 128, 0, 255,
    // while "ff800080" ends in alpha 128.
    std::uint8_t channels[4] = {255, 255, 255, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]);
        const int lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) Fail(where, "colour \"" + text + "\" has a non-hex digit");
        channels[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

inline Color ColorValue(const nlohmann::json& object, const char* key, Color fallback,
                        const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (!found->is_string()) Fail(where + "." + key, "expected a colour string");
    return ParseColor(found->get<std::string>(), where + "." + key);
}

} // namespace Engine::JsonRead
