// The rule registry and the attribute checks shared by every event.
#include "server/rules/RuleRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace GameServer {

// Moves the handler into the map under its own key. An empty key, a missing body or a second
// handler for the same key throws, and the handler registered first stays in place.
void RuleRegistry::Add(RuleHandler handler) {
    if (handler.key.empty() || !handler.run) throw std::logic_error("a rule handler needs a key and a body");
    // Copied out first, because the handler is moved from below and the error message still needs
    // the key.
    std::string key = handler.key;
    if (!_handlers.emplace(key, std::move(handler)).second) {
        throw std::logic_error("two rule handlers for the event key " + key);
    }
}

// Null for an unknown key. The map's transparent hash and comparison allow the search without
// making a std::string.
const RuleHandler* RuleRegistry::Find(std::string_view key) const {
    auto it = _handlers.find(key);
    return it == _handlers.end() ? nullptr : &it->second;
}

std::vector<std::string> RuleRegistry::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, handler] : _handlers)
        keys.push_back(key);
    // The map has no defined order, so sorting makes the list the same each time.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Runs in two passes: the first refuses undeclared names and values out of range, the second finds
// required attributes that are absent. Handlers rely on both when they call Attr and narrow an Int
// to 32 bits.
void ValidateAttributes(const RuleHandler& handler, const Attributes& attrs) {
    for (const auto& [attrName, value] : attrs) {
        const std::string& name = attrName; // a lambda may not capture a structured binding (clang 14)
        auto declared = std::find_if(handler.attributes.begin(), handler.attributes.end(),
                                     [&](const AttributeSpec& s) { return s.name == name; });
        if (declared == handler.attributes.end()) {
            throw BadRequest("event \"" + handler.key + "\" takes no attribute \"" + name + "\"");
        }
        // An Int is held to 32 bits even when its declaration is wider: a declared max of
        // 5000000000 becomes 2147483647. A Long keeps its declared bounds as they are.
        std::int64_t low = declared->min, high = declared->max;
        if (declared->type == EAttributeType::Int) {
            low = std::max<std::int64_t>(low, std::numeric_limits<std::int32_t>::min());
            high = std::min<std::int64_t>(high, std::numeric_limits<std::int32_t>::max());
        }
        if (value < low || value > high) {
            throw BadRequest("attribute \"" + name + "\" must be from " + std::to_string(low) + " to " +
                             std::to_string(high));
        }
    }
    for (const AttributeSpec& declared : handler.attributes) {
        if (declared.required && !attrs.contains(declared.name)) {
            throw BadRequest("event \"" + handler.key + "\" needs the attribute \"" + declared.name + "\"");
        }
    }
}

} // namespace GameServer
