// The bot between battles: combining, equipping, selling, upgrading, drawing and watching advertisements.
#include "bot/PlayerBotParts.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Toggle.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fmt/format.h>
#include <map>
#include <ostream>
#include <tuple>

namespace Bot {

using namespace Parts;

bool PlayerBot::CombineOnce(bool spareOnly) {
    const auto slots = ReadInventory();
    for (std::size_t a = 0; a < slots.size(); ++a) {
        for (std::size_t b = a + 1; b < slots.size(); ++b) {
            const Slot& x = slots[a];
            const Slot& y = slots[b];
            if (x.picture != y.picture || x.rarity != y.rarity || x.level != y.level) continue;
            if (spareOnly && (x.worn || y.worn)) continue;
            // The game answers a combine it cannot be paid for with nothing at all, so a player learns
            // its price: 500 gold for each level the result rises to.
            if (_report.last.gold.value_or(0) < kCombineGoldPerLevel * (x.level + 1)) continue;
            // Drop the spare one on the kept one (the worn one when either is worn).
            const Slot& kept = y.worn ? y : x;
            const Slot& spare = y.worn ? x : y;
            const std::int64_t goldBefore = _report.last.gold.value_or(0);
            if (!DragPath(spare.path, kept.path)) return false;
            const bool combined =
                WaitFor([&] { return ReadInventory().size() == slots.size() - 1; }, kAnswerSeconds);
            if (!combined) {
                if (Sees({"MessageBox_OK"})) {
                    // Not enough gold for it: dismiss and leave combining until later.
                    CloseTopPopup();
                    return false;
                }
                Problem(fmt::format("combining two {} +{} changed nothing on screen", x.picture, x.level));
                return false;
            }
            ++_report.combines;
            ReadCounters();
            (void)goldBefore;
            return true;
        }
    }
    return false;
}

void PlayerBot::EquipBest() {
    auto& seen = _seenStats;
    const auto inspect = [&](const Slot& slot) -> std::optional<std::pair<std::string, std::int64_t>> {
        const auto key = std::make_pair(slot.picture, slot.level);
        if (auto it = seen.find(key); it != seen.end()) return it->second;
        if (!TapPath(slot.path)) return std::nullopt;
        if (!WaitFor([&] { return Sees({"ItemInfo", "Stats"}); }, kAnswerSeconds)) {
            Problem("the item detail did not open");
            return std::nullopt;
        }
        const std::string text = TextOf({"ItemInfo", "Stats"}).value_or("");
        CloseTopPopup();
        const bool weapon = text.find("ATK") != std::string::npos;
        const auto at = text.find(weapon ? "ATK" : "HP");
        if (at == std::string::npos) return std::nullopt;
        const auto value = ParseNumber(std::string_view(text).substr(at)).value_or(0);
        return seen[key] = {weapon ? "ATK" : "HP", value};
    };

    const auto slots = ReadInventory();
    std::map<std::string, std::int64_t> worn;
    for (const Slot& slot : slots) {
        if (!slot.worn) continue;
        if (auto stat = inspect(slot)) worn[stat->first] = std::max(worn[stat->first], stat->second);
        if (!_report.Ok()) return;
    }
    // The strongest spare piece of each kind, among those that outrank what is worn by their look.
    std::map<std::string, std::pair<std::int64_t, std::string>> best;
    for (const Slot& slot : slots) {
        if (slot.worn) continue;
        const auto stat = inspect(slot);
        if (!_report.Ok()) return;
        if (!stat || stat->second <= worn[stat->first]) continue;
        auto& current = best[stat->first];
        if (stat->second > current.first)
            current = {stat->second, slot.picture + "+" + std::to_string(slot.level)};
    }
    for (const auto& entry : best) {
        // The piece's look, "picture+level"; a plain name, since lambdas below take it.
        const std::string& look = entry.second.second;
        for (const Slot& slot : ReadInventory()) {
            if (slot.worn || slot.picture + "+" + std::to_string(slot.level) != look) continue;
            if (!TapPath(slot.path)) return;
            if (!WaitFor([&] { return Sees({"ItemInfo", "Equip"}); }, kAnswerSeconds)) {
                Problem("the item detail offers no equip button");
                return;
            }
            Tap({"ItemInfo", "Equip"});
            WaitFor([&] { return !Sees({"ItemInfo"}); }, kAnswerSeconds, 0.0);
            if (Sees({"ItemInfo"})) CloseTopPopup();
            const bool wornNow = WaitFor(
                [&] {
                    for (const Slot& s : ReadInventory())
                        if (s.worn && s.picture + "+" + std::to_string(s.level) == look) return true;
                    return false;
                },
                kAnswerSeconds);
            if (!wornNow) {
                Problem("equipping " + look + " did not show it worn");
                return;
            }
            ++_report.equips;
            break;
        }
    }
}

// Sells the weakest spare pieces while the inventory is nearly full.
void PlayerBot::Prepare() {
    if (!OpenTab("Item")) return;
    ReadCounters();
    while (_report.Ok() && !Done() && CombineOnce()) {
    }
    if (!_report.Ok() || Done()) return;
    EquipBest();
    if (!_report.Ok() || Done()) return;
    // Room for the draws the diamonds pay for, besides the cells kept for a clear's rewards: a player
    // sells the weakest spare pieces rather than let diamonds pile up.
    ReadCounters();
    int wantedDraws = 0;
    if (_drawPrice && *_drawPrice > 0)
        wantedDraws =
            static_cast<int>(std::min<std::int64_t>(_report.last.diamonds.value_or(0) / *_drawPrice, 4));
    auto slots = ReadInventory();
    while (static_cast<int>(slots.size()) > kInventoryCells - kKeepFree - wantedDraws && _report.Ok() &&
           !Done()) {
        const auto weakest = std::min_element(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
            if (a.worn != b.worn) return !a.worn;
            return std::tuple(RarityRank(a.rarity), a.level) < std::tuple(RarityRank(b.rarity), b.level);
        });
        if (weakest->worn) break;
        if (!TapPath(weakest->path)) return;
        if (!WaitFor([&] { return Sees({"ItemInfo", "Sell"}); }, kAnswerSeconds)) {
            Problem("the item detail offers no sell button");
            return;
        }
        Tap({"ItemInfo", "Sell"});
        if (WaitFor([&] { return Sees({"MessageBox_YESNO", "YES"}); }, 2.0, 0.0))
            Tap({"MessageBox_YESNO", "YES"});
        const std::size_t before = slots.size();
        if (!WaitFor([&] { return ReadInventory().size() < before; }, kAnswerSeconds)) {
            Problem("selling a piece did not take it out of the inventory");
            return;
        }
        if (Sees({"ItemInfo"})) CloseTopPopup();
        slots = ReadInventory();
    }
    _inventoryCount = static_cast<int>(slots.size());
}

void PlayerBot::Upgrade() {
    if (!CloseTabs()) return;
    for (int guard = 0; guard < 200 && _report.Ok() && !Done(); ++guard) {
        ReadCounters();
        const auto gold = _report.last.gold;
        const auto atkCost = NumberOf({"HeroInfo", "AtkUpgrade", "Cost"});
        const auto hpCost = NumberOf({"HeroInfo", "HpUpgrade", "Cost"});
        if (!gold || !atkCost || !hpCost) return;
        // The cheaper stat first; attack on a tie, since it shortens every floor.
        const bool atk = *atkCost <= *hpCost;
        const std::int64_t cost = atk ? *atkCost : *hpCost;
        if (*gold < cost) {
            if (!TradeDiamonds(cost) || !CloseTabs()) return;
            continue;
        }
        const int levelBefore = atk ? _report.last.atkLevel : _report.last.hpLevel;
        if (!Tap({"HeroInfo", atk ? "AtkUpgrade" : "HpUpgrade"})) return;
        const bool answered = WaitFor(
            [&] {
                ReadCounters();
                return (atk ? _report.last.atkLevel : _report.last.hpLevel) == levelBefore + 1 &&
                       _report.last.gold == *gold - cost;
            },
            kAnswerSeconds);
        if (!answered) {
            Problem(fmt::format("the {} upgrade for {} gold was not answered on screen",
                                atk ? "attack" : "hit-point", cost));
            return;
        }
        ++_report.upgrades;
    }
}

void PlayerBot::Draw() {
    ReadCounters();
    const auto diamonds = _report.last.diamonds;
    if (!diamonds || *diamonds <= 0) return;
    // The bag is shut by now (the hero's card was needed): what it last showed, and one more per draw.
    if (_inventoryCount + 1 > kInventoryCells - kKeepFree) return;
    if (!OpenTab("Shop")) return;
    const auto price = NumberOf({"Shop", "Gacha", "Cost"});
    if (price) _drawPrice = price;
    if (!price || *diamonds < *price) return;
    if (!Tap({"Shop", "Gacha"})) return;
    if (!WaitFor([&] { return Sees({"GachaResult"}); }, kAnswerSeconds * 2)) {
        Problem("a draw showed no result");
        return;
    }
    Wait(1.0);
    CloseTopPopup();
    ReadCounters();
    if (_report.last.diamonds != *diamonds - *price)
        Problem(fmt::format("a draw for {} diamonds left {} of {}", *price,
                            _report.last.diamonds.value_or(-1), *diamonds));
    ++_report.draws;
    ++_inventoryCount;
}

bool PlayerBot::TradeDiamonds(std::int64_t goldWanted) {
    ReadCounters();
    const std::int64_t gold = _report.last.gold.value_or(0);
    const std::int64_t diamonds = _report.last.diamonds.value_or(0);
    if (_offerGold && gold + *_offerGold < goldWanted) return false;
    if (!OpenTab("Shop")) return false;
    if (const auto price = NumberOf({"Shop", "Gacha", "Cost"})) _drawPrice = price;
    // The first offer the shop shows; what it brings is learnt from buying it.
    const auto offer = Locate({"Shop", "Grid", "Item"});
    const auto offerPrice = NumberOf({"Shop", "Grid", "Item", "Price", "Cost"});
    if (!offer || !offerPrice) return false;
    if (diamonds < *offerPrice + kDrawsKept * _drawPrice.value_or(0)) return false;
    if (!TapPath(*offer)) return false;
    if (!WaitFor([&] { return Sees({"ShopDetailItem", "Buy"}); }, kAnswerSeconds)) {
        Problem("a gold offer showed no buy button");
        return false;
    }
    Tap({"ShopDetailItem", "Buy"});
    const bool bought = WaitFor(
        [&] {
            ReadCounters();
            return _report.last.diamonds == diamonds - *offerPrice;
        },
        kAnswerSeconds);
    for (int guard = 0; guard < 4 && (Sees({"MessageBox_OK"}) || Sees({"ShopDetailItem"})); ++guard)
        CloseTopPopup();
    if (!bought) {
        Problem(fmt::format("buying gold for {} diamonds was not answered on screen", *offerPrice));
        return false;
    }
    ReadCounters();
    const std::int64_t gained = _report.last.gold.value_or(0) - gold;
    if (gained <= 0) {
        Problem(fmt::format("{} diamonds bought no gold", *offerPrice));
        return false;
    }
    _offerGold = gained;
    ++_report.trades;
    return true;
}

bool PlayerBot::WatchAdvertisement(std::initializer_list<std::string_view> button,
                                   const std::function<bool()>& rewarded) {
    // The backend pays a number of rewarded advertisements a UTC day and answers any beyond them with
    // nothing, so a player who knows the game stops there.
    const auto day =
        std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch())
            .count() /
        24;
    if (day != _adDay) {
        _adDay = day;
        _adsToday = 0;
    }
    if (_adsToday >= kAdvertisementsPerDay) return false;
    const auto path = Locate(button);
    if (!path) return false;
    if (!TapPath(*path)) return false;
    if (!WaitFor([&] { return Sees({"HouseAds", "Overlay"}) || Sees({"MessageBox_OK"}); }, kAnswerSeconds))
        return false; // the button offered nothing (no fill): a player carries on
    if (Sees({"MessageBox_OK"})) {
        // No advertisement could be loaded, or the game says today's are used up (a save played before).
        if (TextOf({"MessageBox_OK", "MainText"}).value_or("") == Term("Ads_Limit_Msg"))
            _adsToday = kAdvertisementsPerDay;
        CloseTopPopup();
        return false;
    }
    // Watched to the end of its countdown: leaving a rewarded video early forfeits the reward.
    const auto finished = [&] {
        return Sees({"HouseAds", "Overlay", "Close"}) &&
               TextOf({"HouseAds", "Overlay", "Countdown"}).value_or("").empty();
    };
    if (!WaitFor(finished, 120.0)) {
        Problem("a rewarded advertisement never finished");
        return false;
    }
    Tap({"HouseAds", "Overlay", "Close"});
    ++_adsToday;
    ++_report.advertisements;
    if (!WaitWhileLoading()) return false;
    if (!WaitFor(rewarded, kAnswerSeconds)) {
        Problem(fmt::format("a rewarded advertisement ({}) brought no reward", *(button.end() - 1)));
        return false;
    }
    return true;
}

} // namespace Bot
