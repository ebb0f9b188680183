// What a rule handler works with: the validated attributes of the event, the player's state inside
// the event's transaction, the configuration and balance tables, the leaderboard and the server's clock. A
// handler changes `state` and fills `reply` (the script data); the service stores the changes and answers.
#pragma once

#include "server/Config.h"
#include "server/ServiceError.h"
#include "server/leaderboard/Leaderboard.h"
#include "server/rules/Economy.h"
#include "server/store/PlayerState.h"
#include "tables/TableManager.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

namespace GameServer {

using Attributes = std::map<std::string, std::int64_t, std::less<>>;

struct RuleContext {
    std::string_view key;
    const Attributes& attrs; // only declared names, every required one present, all in range
    PlayerState& state;
    const ServerConfig& config;
    const Varnel::TableSet& tables; // the balance tables, shared with the client
    const Economy& economy;         // prices, rewards and limits, prepared from the two above
    const Leaderboard& leaderboard;
    std::int64_t nowMs;
    std::mt19937_64& random;
    nlohmann::json reply = nlohmann::json::object();

    // An attribute's value; the handler's declaration guarantees required ones are there.
    std::int64_t Attr(std::string_view name) const {
        auto it = attrs.find(name);
        if (it == attrs.end()) throw BadRequest("missing attribute \"" + std::string(name) + "\"");
        return it->second;
    }
    bool Has(std::string_view name) const { return attrs.find(name) != attrs.end(); }
};

// Ends the event with an error reply; nothing of the transaction is stored.
[[noreturn]] inline void Refuse(const std::string& why) {
    throw ServiceError(EServiceError::BadRequest, "refused", why);
}

} // namespace GameServer
