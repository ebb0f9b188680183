// Cell conversions shared by every column of every table.
#include "tables/Column.h"

#include <cstdint>
#include <limits>

namespace Varnel {
namespace {

// Tests fixed ASCII values, space and tab through carriage return, so the result doesn't depend on
// the locale.
bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Returns a view into the caller's characters, not a copy; a blank cell becomes an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// "'<cell>' <what>", built by appending (GCC 12 misreads `"..." + std::string` as an overlapping copy).
std::string Describe(std::string_view cell, std::string_view what) {
    std::string message;
    // The 3 extra characters are the two quotes and the space.
    message.reserve(cell.size() + what.size() + 3);
    message += '\'';
    message.append(cell);
    message += "' ";
    message.append(what);
    return message;
}

constexpr std::string_view kNotAnInteger = "is not a signed 32-bit integer";

// Sign and digits only, nothing around them.
CellResult ParseSignedDigits(std::string_view text, std::string_view original) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches an empty cell and a lone sign; without this the loop would not run and either would
    // read as 0.
    if (text.empty()) return {std::nullopt, Describe(original, kNotAnInteger)};
    // Negated in 64 bits because 2147483648 does not fit an int: "-2147483648" passes,
    // "2147483648" does not.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return {std::nullopt, Describe(original, kNotAnInteger)};
        }
        // The limit is checked after each digit, so the magnitude stays below about 21.5 billion
        // and cannot overflow 64 bits, however long the cell.
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            // Keep scanning so a later non-digit is reported as a format error, not a range error.
            for (char rest : text) {
                if (rest < '0' || rest > '9') {
                    return {std::nullopt, Describe(original, kNotAnInteger)};
                }
            }
            return {std::nullopt, Describe(original, "is outside the signed 32-bit range")};
        }
    }
    return {static_cast<int>(negative ? -magnitude : magnitude), {}};
}

} // namespace

// The untrimmed text goes along so that an error quotes the cell as it stands in the table.
CellResult ParseIntCell(std::string_view text) {
    return ParseSignedDigits(Trim(text), text);
}

CellResult ParseEnumCell(std::string_view text, const EnumInfo& info) {
    const std::string_view trimmed = Trim(text);
    // Names are tried before numbers, so a member whose name looks like a number wins.
    if (const EnumMember* member = info.FindByName(trimmed)) return {member->value, {}};
    const bool numeric = !trimmed.empty() && ((trimmed.front() >= '0' && trimmed.front() <= '9') ||
                                              trimmed.front() == '+' || trimmed.front() == '-');
    if (numeric) {
        // A number is not checked against the members: 99 is accepted even if none has that value.
        CellResult number = ParseSignedDigits(trimmed, text);
        if (number.value || number.error.find("range") != std::string::npos) return number;
    }
    // Words that match no member end here, as does a malformed number such as "12abc"; the message
    // lists the members in declaration order.
    std::string names;
    for (const auto& member : info.members) {
        if (!names.empty()) names += ", ";
        names += member.name;
    }
    std::string what = "is neither a member of ";
    what.append(info.name);
    what += " (";
    what += names;
    what += ") nor a number";
    return {std::nullopt, Describe(text, what)};
}

} // namespace Varnel
