// The JSON node reader of the event frame: parsing script data, and the two ways numbers are read from it.
#pragma once

#include "game/net/JSONNode.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel::Web {

class VarnelJSON {
public:
    VarnelJSON() = delete;

    // Parses JSON text into a node tree. Text that is not JSON gives a null node, which has no members.
    static JSONNode Read(std::string_view json);

    // The member of an object node, or null when the node is not an object or lacks it. Never inserts.
    static const JSONNode* Member(const JSONNode& node, std::string_view name);
    // The text value: a string's characters or a number's digits; nothing for any other kind of node.
    static std::optional<std::string> Text(const JSONNode& node);
    // The text value as a decimal integer of the width asked for, so the number 12 and the string "12"
    // both give 12. Nothing when it is not a decimal integer or does not fit.
    template <typename Int> static std::optional<Int> TextValue(const JSONNode& node);
    // The serialised form (compact JSON) as a decimal integer: only a JSON number converts, since a
    // string's serialised form carries its quotes.
    template <typename Int> static std::optional<Int> SerialisedValue(const JSONNode& node);
    // The entries of an array, or the member values of an object (names ignored), in order; nothing for
    // any other kind of node.
    static std::optional<std::vector<const JSONNode*>> Elements(const JSONNode& node);
    // Parses a whole decimal integer ("-" allowed, nothing else around the digits).
    template <typename Int> static std::optional<Int> ParseDecimal(std::string_view text);
};

} // namespace Varnel::Web
