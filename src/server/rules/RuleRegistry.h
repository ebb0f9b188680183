// One rule handler per event key. Each handler file under rules/ named *Rule.cpp defines
// `void Register<FileName>(RuleRegistry&)`, and the build calls every one of them from
// RegisterBuiltinRules, so adding an event is adding a file.
#pragma once

#include "server/rules/RuleContext.h"

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace GameServer {

enum class EAttributeType { Int, Long }; // signed 32-bit, signed 64-bit

struct AttributeSpec {
    std::string name;
    EAttributeType type = EAttributeType::Int;
    std::int64_t min = std::numeric_limits<std::int32_t>::min();
    std::int64_t max = std::numeric_limits<std::int32_t>::max();
    bool required = true;
};

struct RuleHandler {
    std::string key;
    std::vector<AttributeSpec> attributes; // any other attribute name is refused
    bool readOnly = false;                 // reads the state only: no write, no lock held in the store
    std::function<void(RuleContext&)> run;
};

class RuleRegistry {
public:
    // Throws std::logic_error for a key registered twice.
    void Add(RuleHandler handler);
    const RuleHandler* Find(std::string_view key) const;
    std::vector<std::string> Keys() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, RuleHandler, Hash, std::equal_to<>> _handlers;
};

// Checks `attrs` against the handler's declaration; throws ServiceError BadRequest naming the fault.
void ValidateAttributes(const RuleHandler& handler, const Attributes& attrs);

// Registers every handler shipped with the server.
void RegisterBuiltinRules(RuleRegistry& registry);

} // namespace GameServer
