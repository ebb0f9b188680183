// What the bot's parts share: the screen's fixed names and counts, the pacing, and one inventory cell.
#pragma once

#include "bot/PlayerBot.h"
#include "engine/services/Localization.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Bot {

// What one inventory cell shows.
struct PlayerBot::Slot {
    std::string path;
    std::string picture; // the icon's sprite name: one per kind and rarity
    std::string rarity;  // the rarity letter
    int level = 0;       // "+3"
    bool worn = false;   // the "E" mark
};

namespace Parts {

inline constexpr const char* kMain = "SceneMain";
inline constexpr int kStagesPerMode = 5;
inline constexpr int kStageCount = 15;
inline constexpr int kInventoryCells = 20;
// Cells kept free for a draw's item and a clear's rewards (a stage starts only below 19 items).
inline constexpr int kKeepFree = 4;
// Game seconds a screen gets to answer an action before the bot calls it stuck.
inline constexpr double kAnswerSeconds = 8.0;
// A battle's floors are short; a whole stage or tower run is bounded well below this.
inline constexpr double kBattleSeconds = 30.0 * 60.0;
// The result of a battle waits for the backend's answer, which comes in wall time.
inline constexpr double kBattleWallSeconds = 60.0;
// The most levels the bot waits for before trying a frontier that keeps beating it.
inline constexpr int kMostGrowthWanted = 8;
// Diamonds kept for draws before any are traded for gold.
inline constexpr int kDrawsKept = 2;
// A person looks for about a third of a second between taps.
inline constexpr double kLookSeconds = 0.35;
inline constexpr std::int64_t kCombineGoldPerLevel = 500;
inline constexpr int kAdvertisementsPerDay = 20;

inline constexpr const char* kModeNames[] = {"Easy", "Normal", "Hard"};

// A game text as the player reads it in the current language.
inline std::string Term(std::string_view key) {
    const auto* localization = Engine::Localization::Current();
    return localization != nullptr ? localization->GetTranslation(key) : std::string(key);
}

inline int RarityRank(std::string_view letter) {
    constexpr std::string_view kOrder = "DCBAS"; // the letters the bag shows, weakest first
    const auto at = letter.empty() ? std::string_view::npos : kOrder.find(letter.front());
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

} // namespace Parts
} // namespace Bot
