// The balance player's steps; each event goes through the service exactly as a client's would.
#include "BalancePlayer.h"

#include "server/ServiceError.h"
#include "sim/FloorFight.h"
#include "sim/InfinitySim.h"
#include "sim/StageSim.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <random>

namespace Balance {

namespace {

constexpr int kStagesPerMode = 5;
constexpr int kStageCount = 15;
constexpr int kGoldKey = 26;
constexpr int kDiamondKey = 27;
constexpr int kTicketKey = 33;
constexpr std::int64_t kDayMs = 86'400'000;

// The taps and drags each event takes a person on the screens: a stage is the stage button, start and
// the result's close (the tab is usually open); a draw opens the shop, draws and closes the result; an
// equip looks at the piece, equips it and closes the detail; a sale adds the question's answer.
int TapsFor(const std::string& key) {
    if (key == "clearstage" || key == "clearinfinity") return 3;
    if (key == "gachaitem" || key == "equipitems") return 3;
    if (key == "sell_item" || key == "getgoldfromdiamond") return 4;
    if (key == "rewardgold" || key == "setbuff" || key == "RewardTicket") return 2;
    if (key == "getItem") return 0;
    return 1; // an upgrade, a combine's drag, a bonus item's tap
}

} // namespace

std::int64_t BalancePlayer::UpgradePrice(int level) const {
    return static_cast<std::int64_t>(level) * _economy.Config().upgradeGoldPerLevel;
}

std::size_t BalancePlayer::EquipmentLimit() const {
    return static_cast<std::size_t>(std::max(0, _economy.Config().inventoryLimit));
}

BalancePlayer::BalancePlayer(GameServer::Service& service, const GameServer::Economy& economy,
                             std::int64_t& clockMs, std::string deviceId, PlayerOptions options)
    : _service(service), _economy(economy), _clockMs(clockMs), _options(options), _random(options.seed) {
    _deviceId = std::move(deviceId);
    _token = _service.DeviceAuth({_deviceId, "ZZ"}).token;
    _sessionStartMs = _clockMs;
    Load();
    Record();
}

nlohmann::json BalancePlayer::Send(const std::string& key, const GameServer::Attributes& attrs) {
    _actions += TapsFor(key);
    try {
        try {
            return _service.Event(_token, {key, attrs});
        } catch (const GameServer::ServiceError& e) {
            // Days away between sessions outlast a sign-in: the game signs in again with its device.
            if (e.Kind() != GameServer::EServiceError::Unauthorized) throw;
            _token = _service.DeviceAuth({_deviceId, "ZZ"}).token;
            return _service.Event(_token, {key, attrs});
        }
    } catch (const GameServer::ServiceError& e) {
        // A refusal means the player's model of the rules is wrong: count it, so a report shows it.
        ++_refused;
        std::cerr << "floorbreaker-balance: " << key << " refused: " << e.what() << "\n";
        return nlohmann::json::object();
    }
}

void BalancePlayer::Advance(double seconds) {
    _seconds += seconds;
    _sessionSeconds += seconds;
    _clockMs += static_cast<std::int64_t>(std::llround(seconds * 1000.0));
}

// Between sessions the real clock runs on and play time does not: buffs expire and a new day brings
// new advertisements, as for a person who plays a few times a day.
void BalancePlayer::EndSessionIfOver() {
    if (_options.sessionsPerDay <= 0 || _sessionSeconds < _options.sessionSeconds) return;
    const std::int64_t spacing = kDayMs / _options.sessionsPerDay;
    const std::int64_t next = (_sessionStartMs / spacing + 1) * spacing;
    _clockMs = std::max(_clockMs, next);
    _sessionStartMs = _clockMs;
    _sessionSeconds = 0;
}

void BalancePlayer::Load() {
    const nlohmann::json script = Send("getItem");
    // Clearing the map invalidates any pointer or reference into it, so callers must not use an
    // Owned they held before Load.
    _items.clear();
    for (const auto& entry : script.at("item")) {
        const int key = entry.at("itemkey").get<int>();
        if (key == kGoldKey) _gold = entry.at("count").get<std::int64_t>();
        if (key == kDiamondKey) _diamonds = entry.at("count").get<std::int64_t>();
        if (key == kTicketKey) _tickets = entry.at("count").get<std::int64_t>();
        // Only keys the economy knows as equipment enter the map; Hero, EquipBest, CombineOnce and
        // SellSurplus rely on this when they dereference Equipment() without a test.
        if (!_economy.Equipment(key)) continue;
        const auto id = entry.at("invenkey").get<std::int64_t>();
        _items[id] = Owned{id, key, entry.at("grade").get<int>()};
    }
    _atk = script.at("atk").get<int>();
    _hp = script.at("hp").get<int>();
    _mode = script.at("mode").get<int>();
    _stage = script.at("stage").get<int>();
    _tower = script.at("infinitystage").get<int>();
    _weapon = script.at("weapon").get<std::int64_t>();
    _armor = script.at("armor").get<std::int64_t>();
    _atkTime = script.at("atktime").get<std::int64_t>();
    _hpTime = script.at("hptime").get<std::int64_t>();
}

// The counts are new totals, not differences, so they overwrite the balances. A reply without
// GOODS, such as the empty object of a refusal, changes nothing.
void BalancePlayer::ApplyGoods(const nlohmann::json& script) {
    const auto goods = script.find("GOODS");
    if (goods == script.end()) return;
    for (const auto& entry : *goods) {
        const int key = entry.at("itemkey").get<int>();
        const auto count = entry.at("count").get<std::int64_t>();
        if (key == kGoldKey) _gold = count;
        if (key == kDiamondKey) _diamonds = count;
        if (key == kTicketKey) _tickets = count;
    }
}

GameServer::Sim::HeroStats BalancePlayer::Hero() const {
    GameServer::Sim::HeroBuild build;
    // A worn id that is not in the map, such as 0, gives an empty slot instead of failing.
    const auto gear = [&](std::int64_t id) -> std::optional<GameServer::Sim::Gear> {
        const auto it = _items.find(id);
        if (it == _items.end()) return std::nullopt;
        return GameServer::Sim::Gear{_economy.Equipment(it->second.itemKey)->rowStat, it->second.grade};
    };
    build.weapon = gear(_weapon);
    build.armor = gear(_armor);
    build.atkLevel = _atk;
    build.hpLevel = _hp;
    // A buff counts only while its end lies strictly after the clock, so the result of Hero can
    // change after Advance.
    build.atkBuff = _atkTime > _clockMs;
    build.hpBuff = _hpTime > _clockMs;
    return GameServer::Sim::ComputeHeroStats(build);
}

// ---- Between battles -----------------------------------------------------------------------------

void BalancePlayer::Prepare() {
    // Drawing comes first so that new pieces can be combined and worn in the same round; selling
    // waits until the best pieces are on, since worn ones are exempt.
    Draw();
    while (CombineOnce()) {
    }
    EquipBest();
    Upgrade();
    SellSurplus();
    // Upgrade has already had its pick of the daily advertisements, so buffs get what is left.
    // Starting them last also keeps the menu time above from running them down.
    if (_options.watchAds) WatchBuffs();
}

void BalancePlayer::EquipBest() {
    // Type 0 is the weapon slot and 1 the armor slot, both here and in the event.
    for (const int type : {0, 1}) {
        const bool weapon = type == 0;
        std::int64_t best = 0;
        // Starting below zero lets a piece worth 0 fill an empty slot. The strict comparison below
        // keeps the lowest id among equals, as the map is ordered by id.
        std::int64_t bestValue = -1;
        for (const auto& [id, item] : _items) {
            const auto* info = _economy.Equipment(item.itemKey);
            const std::int64_t value = static_cast<std::int64_t>(info->rowStat) + item.grade;
            if (info->weapon == weapon && value > bestValue) {
                best = id;
                bestValue = value;
            }
        }
        std::int64_t& worn = weapon ? _weapon : _armor;
        // Id 0 means no piece fits the slot. Skipping a piece already worn saves the event, its
        // taps and its time.
        if (best == 0 || best == worn) continue;
        Send("equipitems", {{"type", static_cast<std::int64_t>(type)}, {"invenid", best}});
        Advance(_options.actionSeconds);
        worn = best;
    }
}

// Two pieces of one slot, rarity and level become one a level up. Worth it only when the result beats
// what the slot wears and costs no more than the next stat upgrade, which gives the same +1.
bool BalancePlayer::CombineOnce() {
    const Owned* first = nullptr;
    const Owned* second = nullptr;
    std::int64_t bestGain = 0;
    const auto wornValue = [&](bool weapon) -> std::int64_t {
        const auto it = _items.find(weapon ? _weapon : _armor);
        if (it == _items.end()) return -1;
        return _economy.Equipment(it->second.itemKey)->rowStat + it->second.grade;
    };
    for (auto a = _items.begin(); a != _items.end(); ++a) {
        const auto* ia = _economy.Equipment(a->second.itemKey);
        for (auto b = std::next(a); b != _items.end(); ++b) {
            const auto* ib = _economy.Equipment(b->second.itemKey);
            if (ia->weapon != ib->weapon || ia->rarity != ib->rarity || a->second.grade != b->second.grade)
                continue;
            // The first item's row is kept: put the stronger row first, or the worn one.
            const bool bFirst = b->first == _weapon || b->first == _armor ||
                                (ib->rowStat > ia->rowStat && a->first != _weapon && a->first != _armor);
            const Owned& keep = bFirst ? b->second : a->second;
            const std::int64_t result = _economy.Equipment(keep.itemKey)->rowStat + keep.grade + 1;
            const std::int64_t gain = result - wornValue(ia->weapon);
            if (gain > bestGain) {
                bestGain = gain;
                first = &keep;
                second = bFirst ? &a->second : &b->second;
            }
        }
    }
    if (!first) return false;
    const std::int64_t price = _economy.Config().combineGold * (first->grade + 1);
    if (_gold < price || price > UpgradePrice(std::min(_atk, _hp) + 1)) return false;
    const std::int64_t goldBefore = _gold;
    const nlohmann::json script =
        Send("itemcombine", {{"invenkey1", first->invenId}, {"invenkey2", second->invenId}});
    Advance(_options.actionSeconds * 2);
    const auto success = script.find("SUCCESS");
    if (success == script.end() || !success->is_object()) return false;
    ApplyGoods(script);
    _goldSpent += goldBefore - _gold;
    Load();
    EquipBest();
    return true;
}

// Keeps room for a draw and for a clear's rewards: the weakest spare pieces go first.
void BalancePlayer::SellSurplus() {
    while (_items.size() + 2 >= EquipmentLimit()) {
        std::int64_t worst = 0;
        std::int64_t worstValue = 0;
        for (const auto& [id, item] : _items) {
            if (id == _weapon || id == _armor) continue;
            const std::int64_t value = _economy.Equipment(item.itemKey)->rowStat + item.grade;
            if (worst == 0 || value < worstValue) {
                worst = id;
                worstValue = value;
            }
        }
        if (worst == 0) return;
        Send("sell_item", {{"invenid", worst}});
        Advance(_options.actionSeconds * 2);
        _items.erase(worst);
    }
}

void BalancePlayer::Draw() {
    while (_diamonds >= _economy.Config().drawDiamonds && _items.size() + 2 < EquipmentLimit()) {
        const nlohmann::json script = Send("gachaitem");
        Advance(_options.actionSeconds * 2);
        if (!script.contains("SUCCESS")) return;
        Load();
    }
}

// The stat that takes the frontier furthest, the cheaper one when both do as well.
int BalancePlayer::BetterStat() const {
    const GameServer::Sim::HeroStats hero = Hero();
    // Once all is cleared the last stage, number 14, stands in as the yardstick.
    const int frontier = _allCleared ? kStageCount - 1 : _stage;
    const auto reach = [&](GameServer::Sim::HeroStats h) {
        // A stage number splits into index and mode: 7 gives index 7 % 5 = 2 and mode 7 / 5 + 1 =
        // 2.
        const auto outcome = GameServer::Sim::SimulateStage(_economy.Battles(), frontier % kStagesPerMode,
                                                            frontier / kStagesPerMode + 1, h);
        return std::pair{outcome.floorsCleared, outcome.heroHpLeft};
    };
    GameServer::Sim::HeroStats moreAtk = hero, moreHp = hero;
    // With the buff running, one bought level is tried as 2 points of the final stat, otherwise as
    // 1.
    moreAtk.atk += (_atkTime > _clockMs) ? 2 : 1;
    moreHp.hp += (_hpTime > _clockMs) ? 2 : 1;
    const auto [atkFloors, atkLeft] = reach(moreAtk);
    const auto [hpFloors, hpLeft] = reach(moreHp);
    if (atkFloors != hpFloors) return atkFloors > hpFloors ? 0 : 1;
    // With equal floors the lower level wins, since price grows with level; equal levels go to
    // attack, stat 0.
    return _atk <= _hp ? 0 : 1;
}

void BalancePlayer::Upgrade() {
    for (;;) {
        const int stat = BetterStat();
        const std::int64_t price = UpgradePrice(stat == 0 ? _atk : _hp);
        if (_gold < price) {
            if (TradeDiamonds(price)) continue;
            if (!_options.watchAds || !TakeAdvertisement()) return;
            const std::int64_t before = _gold;
            ApplyGoods(Send("rewardgold"));
            Advance(_options.advertisementSeconds);
            if (_gold <= before) return; // the day's advertisements are used up
            _goldEarned += _gold - before;
            continue;
        }
        const std::int64_t before = _gold;
        const nlohmann::json script = Send("statupgrade", {{"stat", static_cast<std::int64_t>(stat)}});
        Advance(_options.actionSeconds);
        if (!script.contains("GOODS")) return;
        ApplyGoods(script);
        _goldSpent += before - _gold;
        (stat == 0 ? _atk : _hp) += 1;
    }
}

// The shop's first (cheapest) offer, bought with diamonds the draws do not need (the bot buys the first one
// it sees) when its gold pays for what is wanted, as the bot does.
bool BalancePlayer::TradeDiamonds(std::int64_t goldWanted) {
    constexpr int kDrawsKept = 2;
    const GameServer::ShopOffer* offer = nullptr;
    std::int64_t key = 0;
    for (std::int32_t k = 1; k <= 1000 && !offer; ++k)
        if ((offer = _economy.Offer(k))) key = k;
    if (!offer || _gold + offer->gold < goldWanted) return false;
    if (_diamonds < offer->diamonds + kDrawsKept * static_cast<std::int64_t>(_economy.Config().drawDiamonds))
        return false;
    const std::int64_t before = _gold;
    const nlohmann::json script = Send("getgoldfromdiamond", {{"shopkey", key}});
    Advance(_options.actionSeconds * 2);
    if (!script.contains("GOODS")) return false;
    ApplyGoods(script);
    _goldEarned += std::max<std::int64_t>(0, _gold - before);
    return _gold > before;
}

// The service allows a number of rewarded advertisements a UTC day; a player knows when they run out.
bool BalancePlayer::TakeAdvertisement() {
    const std::int64_t day = _clockMs / kDayMs;
    if (day != _adDay) {
        _adDay = day;
        _adsToday = 0;
    }
    if (_adsToday >= _economy.Config().adsPerDay) return false;
    ++_adsToday;
    return true;
}

void BalancePlayer::WatchBuffs() {
    for (const int type : {0, 1}) {
        std::int64_t& end = type == 0 ? _atkTime : _hpTime;
        // The order matters: TakeAdvertisement uses one up, so it must not be called while the
        // buff still runs.
        if (end > _clockMs || !TakeAdvertisement()) continue;
        const nlohmann::json script = Send("setbuff", {{"type", static_cast<std::int64_t>(type)}});
        Advance(_options.advertisementSeconds);
        const auto success = script.find("SUCCESS");
        // The reply is the buff's end on the service's clock; writing through the reference
        // updates _atkTime or _hpTime.
        if (success != script.end() && success->is_number()) end = success->get<std::int64_t>();
    }
}

// ---- Battles -------------------------------------------------------------------------------------

// The frontier when it can be cleared; otherwise the open stage with the most gold a second.
bool BalancePlayer::FightStage() {
    const GameServer::Sim::HeroStats hero = Hero();
    const int frontier = _allCleared ? kStageCount - 1 : _stage;
    int chosen = -1;
    GameServer::Sim::StageOutcome chosenOutcome;
    double bestRate = -1;
    for (int number = frontier; number >= 0; --number) {
        const int mode = number / kStagesPerMode + 1;
        const GameServer::Sim::StageOutcome outcome =
            GameServer::Sim::SimulateStage(_economy.Battles(), number % kStagesPerMode, mode, hero);
        const double seconds = outcome.frames / 60.0 + _options.battleOverheadSeconds;
        if (number == frontier && outcome.floorsCleared == 10 && !_allCleared) {
            chosen = number;
            chosenOutcome = outcome;
            break;
        }
        const double rate =
            _economy.StageGold(number % kStagesPerMode, outcome.floorsCleared, mode) / seconds;
        if (rate > bestRate) {
            bestRate = rate;
            chosen = number;
            chosenOutcome = outcome;
        }
    }
    const int mode = chosen / kStagesPerMode + 1;
    Advance(chosenOutcome.frames / 60.0 + _options.battleOverheadSeconds);
    const std::int64_t before = _gold;
    TapBonusItem(chosenOutcome.floorsCleared + (chosenOutcome.heroSurvived ? 0 : 1));
    const nlohmann::json script =
        Send("clearstage", {{"mode", mode},
                            {"stage", chosen},
                            {"floor", static_cast<std::int64_t>(chosenOutcome.floorsCleared)}});
    if (!script.contains("GOODS")) return false;
    ApplyGoods(script);
    _goldEarned += std::max<std::int64_t>(0, _gold - before);
    const bool firstClear = chosenOutcome.floorsCleared == 10 && chosen == frontier && !_allCleared;
    if (firstClear) {
        _milestones.push_back({chosen, _seconds, _actions, _goldEarned, _goldSpent});
        if (chosen == kStageCount - 1) _allCleared = true;
    }
    Load();
    return firstClear;
}

// Every floor begun rolls 0..4 and shows a bonus item on a 1 (the first one only); the player taps it
// while it drifts, so it is paid before the stage's end is reported.
void BalancePlayer::TapBonusItem(int floorsBegun) {
    std::uniform_int_distribution<int> roll(0, 4), type(1, 3);
    for (int floor = 0; floor < floorsBegun; ++floor) {
        // One chance in five per floor, so a battle of 10 floors shows an item about 89 times in
        // 100 (1 - 0.8^10).
        if (roll(_random) != 1) continue;
        const int kind = type(_random);
        const std::int64_t before = _gold;
        ApplyGoods(Send("setbonusitem", {{"type", static_cast<std::int64_t>(kind)}}));
        _goldEarned += std::max<std::int64_t>(0, _gold - before);
        return;
    }
}

void BalancePlayer::ClimbTower() {
    if (_tickets <= 0) return;
    const GameServer::Sim::HeroStats hero = Hero();
    const GameServer::Sim::InfinityReach reach = GameServer::Sim::MaxInfinityFloor(_tower, hero);
    if (reach.unbounded || reach.lastFloor <= _towerReachAtLastRun) return;
    const GameServer::Sim::FrameSpan frames =
        GameServer::Sim::InfinityFallFrames(_economy.Battles(), _tower, hero);
    Advance((frames.fewest + frames.most) / 2 / 60.0 + _options.battleOverheadSeconds);
    const nlohmann::json script =
        Send("clearinfinity", {{"floor", static_cast<std::int64_t>(reach.lastFloor)}});
    if (!script.contains("RANK")) return;
    _towerReachAtLastRun = reach.lastFloor;
    _towerBest = std::max(_towerBest, reach.lastFloor);
    Load();
}

void BalancePlayer::Record() {
    // Shows 15, one past the last stage number, when all is cleared.
    const int frontier = _allCleared ? kStageCount : _stage;
    _history.push_back({_seconds, _actions, _goldEarned, _goldSpent, frontier, _towerBest, _atk, _hp});
}

void BalancePlayer::Play(double seconds) {
    while (_seconds < seconds) {
        Prepare();
        const bool progressed = FightStage();
        ClimbTower();
        Record();
        EndSessionIfOver();
        if (_allCleared && !progressed && _tickets <= 0) {
            // Nothing left to open and no ticket: farming on only raises the stats.
            if (_history.size() > 1 && _history.back().atkLevel == _history[_history.size() - 2].atkLevel &&
                _history.back().hpLevel == _history[_history.size() - 2].hpLevel)
                break;
        }
    }
}

} // namespace Balance
