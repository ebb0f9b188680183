// A player who plays well, driven against the real game service: after every battle it equips its best
// gear, combines matching pieces, draws with its diamonds, buys the cheaper stat upgrade while it can
// pay, then fights the stage that moves it on (or, when the frontier cannot be cleared, the one that
// pays the most gold a second) and climbs the tower when a ticket and a stronger hero allow. Time is the
// battles' own frame count plus the taps around them, so a report says how long a real player needs.
#pragma once

#include "server/Service.h"
#include "server/rules/Economy.h"
#include "sim/HeroStats.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace Balance {

struct PlayerOptions {
    // Rewarded advertisements: buffs before each battle and gold when an upgrade is out of reach,
    // within the daily limit.
    bool watchAds = false;
    // Seconds of menus and taps around one battle (stage popup, start, result screen) and around one
    // other action (an upgrade, a draw, an equip).
    double battleOverheadSeconds = 6.0;
    double actionSeconds = 1.5;
    double advertisementSeconds = 30.0;
    // The bonus-item rolls of the battles.
    std::uint32_t seed = 1;
    // How a person spreads play over the day: sessionsPerDay sessions of sessionSeconds, evenly spaced
    // on the real clock. 0 sessions: play without breaks, day and night.
    int sessionsPerDay = 0;
    double sessionSeconds = 0;
};

// One point of the run's history, taken after every battle.
struct Sample {
    double seconds = 0;
    // The taps and drags a person makes on the screens for the events so far (the bot's unit).
    std::int64_t actions = 0;
    std::int64_t goldEarned = 0; // from battles and advertisements
    std::int64_t goldSpent = 0;  // on upgrades and combines
    int frontier = 0;            // the stage number the player stands at, 0..15 (15: all cleared)
    int towerBest = 0;
    int atkLevel = 0;
    int hpLevel = 0;
};

// The first full clear of a stage: stage number index + 5 x (mode - 1).
struct Milestone {
    int stageNumber = 0;
    double seconds = 0;
    std::int64_t actions = 0;
    std::int64_t goldEarned = 0;
    std::int64_t goldSpent = 0;
};

struct Owned {
    std::int64_t invenId = 0;
    int itemKey = 0;
    int grade = 0; // the owned upgrade level
};

class BalancePlayer {
public:
    // `clockMs` is the service's clock, which the player moves by the time each step takes.
    BalancePlayer(GameServer::Service& service, const GameServer::Economy& economy, std::int64_t& clockMs,
                  std::string deviceId, PlayerOptions options);

    // Plays until `seconds` of play have passed or every stage is cleared and the tower stops rising.
    void Play(double seconds);

    const std::vector<Sample>& History() const { return _history; }
    const std::vector<Milestone>& Milestones() const { return _milestones; }
    std::int64_t RefusedEvents() const { return _refused; }

private:
    nlohmann::json Send(const std::string& key, const GameServer::Attributes& attrs = {});
    void Advance(double seconds);
    void EndSessionIfOver();
    std::int64_t UpgradePrice(int level) const;
    std::size_t EquipmentLimit() const;
    void Load();
    void ApplyGoods(const nlohmann::json& script);
    GameServer::Sim::HeroStats Hero() const;
    void Prepare();
    bool TakeAdvertisement();
    bool TradeDiamonds(std::int64_t goldWanted);
    void EquipBest();
    bool CombineOnce();
    void SellSurplus();
    void Draw();
    int BetterStat() const;
    void Upgrade();
    void WatchBuffs();
    bool FightStage();
    void TapBonusItem(int floorsBegun);
    void ClimbTower();
    void Record();

    GameServer::Service& _service;
    const GameServer::Economy& _economy;
    std::int64_t& _clockMs;
    PlayerOptions _options;
    std::string _deviceId;
    std::string _token;

    std::int64_t _gold = 0;
    std::int64_t _diamonds = 0;
    std::int64_t _tickets = 0;
    int _atk = 0;
    int _hp = 0;
    int _mode = 1;
    int _stage = 0;
    bool _allCleared = false;
    int _tower = 1;
    int _towerBest = 0;
    int _towerReachAtLastRun = -1;
    std::int64_t _weapon = 0;
    std::int64_t _armor = 0;
    std::int64_t _atkTime = 0;
    std::int64_t _hpTime = 0;
    std::map<std::int64_t, Owned> _items; // equipment only, by inventory id

    double _seconds = 0;
    double _sessionSeconds = 0;
    std::int64_t _sessionStartMs = 0;
    std::int64_t _actions = 0;
    std::int64_t _adDay = -1;
    int _adsToday = 0;
    std::int64_t _goldEarned = 0;
    std::int64_t _goldSpent = 0;
    std::int64_t _refused = 0;
    std::vector<Sample> _history;
    std::vector<Milestone> _milestones;
    std::mt19937 _random;
};

} // namespace Balance
