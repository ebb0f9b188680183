// The bot in battle: reading the stage menu, fighting stages, following a battle and climbing the tower.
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

void PlayerBot::ReadStageMenu() {
    // The open stages of each mode: the mode's toggle, then the five buttons and their locks.
    int open = 0;
    for (int mode = 0; mode < 3; ++mode) {
        if (!SelectMode(mode)) break;
        Wait(0.2);
        int openHere = 0;
        for (int stage = 0; stage < kStagesPerMode; ++stage) {
            const std::string name = fmt::format("Stage{}", stage + 1);
            if (!Sees({"Stage", "Stages", name})) break;
            if (Sees({"Stage", "Stages", name, "Lock"})) break;
            ++openHere;
        }
        if (openHere == 0) break;
        open = mode * kStagesPerMode + openHere;
        if (openHere < kStagesPerMode) break;
    }
    _report.last.openStage = std::max(open - 1, 0);
}

void PlayerBot::FightStage() {
    if (!OpenTab("Stage")) return;
    ReadStageMenu();
    if (!_report.Ok()) return;
    int chosen = _report.last.openStage;
    // A frontier that just failed is retried only once the hero has grown, by more after each loss in a
    // row; meanwhile the stage before it pays for the growth.
    const int strength = _report.last.atkLevel + _report.last.hpLevel;
    if (chosen == _failedStage && strength < _strengthAtFailure + _growthWanted && chosen > 0) chosen -= 1;
    if (!SelectMode(chosen / kStagesPerMode)) return;
    const std::string button = fmt::format("Stage{}", chosen % kStagesPerMode + 1);
    if (!Tap({"Stage", "Stages", button})) {
        Problem("the button of " + StageName(chosen) + " cannot be seen");
        return;
    }
    if (!WaitFor([&] { return Sees({"StageInfo", "Start"}); }, kAnswerSeconds)) {
        Problem("the stage information of " + StageName(chosen) + " did not open");
        return;
    }
    // Buffs for the frontier, while the day's advertisements last.
    if (_options.buffAdvertisements && chosen == _report.last.openStage) {
        if (!BuffRuns("AtkBuff"))
            WatchAdvertisement({"StageInfo", "AtkAds"}, [&] { return BuffRuns("AtkBuff"); });
        if (!BuffRuns("HpBuff") && Sees({"StageInfo", "HpAds"}))
            WatchAdvertisement({"StageInfo", "HpAds"}, [&] { return BuffRuns("HpBuff"); });
    }
    if (!Sees({"StageInfo", "Start"})) {
        if (!Tap({"Stage", "Stages", button})) return;
        if (!WaitFor([&] { return Sees({"StageInfo", "Start"}); }, kAnswerSeconds)) return;
    }
    const auto goldBefore = _report.last.gold;
    if (!Tap({"StageInfo", "Start"})) return;
    ++_report.battles;
    if (!FollowBattle("BattleResult")) return;
    const bool lost = TextOf({"BattleResult", "MainText"}).value_or("") != "SUCCESS";
    if (lost) {
        if (chosen == _report.last.openStage) {
            // The seed decides between waiting for one level or two after a first loss.
            _random = _random * 1664525u + 1013904223u;
            _growthWanted = chosen == _failedStage ? std::min(_growthWanted * 2, kMostGrowthWanted)
                                                   : 1 + static_cast<int>((_random >> 16) % 2);
            _failedStage = chosen;
            _strengthAtFailure = strength;
        }
        // A lost stage offers gold for an advertisement; take it while it lasts.
        ReadCounters();
        const auto before = _report.last.gold.value_or(0);
        WatchAdvertisement({"BattleResult", "GoldAds"}, [&] {
            ReadCounters();
            return _report.last.gold.value_or(0) > before;
        });
    } else {
        ++_report.stageClears;
        if (chosen == _failedStage) _growthWanted = 1;
        _failedStage = -1;
    }
    CloseResult("BattleResult");
    if (goldBefore && _report.last.gold && *_report.last.gold < *goldBefore)
        Problem(fmt::format("a battle took gold away ({} to {})", *goldBefore, *_report.last.gold));
}

bool PlayerBot::FollowBattle(std::string_view resultElement) {
    const double started = _app.Time();
    double until = started + kBattleSeconds;
    // However fast the virtual clock runs, the clear's answer may still be on its way.
    const auto wallUntil =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kBattleWallSeconds);
    bool shot = false;
    while (!Sees({resultElement, "CloseBtn"})) {
        // A closed window or SIGTERM stops the clock: the battle would never end.
        if (_app.QuitRequested()) return false;
        if (_app.Time() > until && std::chrono::steady_clock::now() >= wallUntil) {
            Problem(fmt::format("a battle showed no {} within {} game minutes", resultElement,
                                kBattleSeconds / 60));
            return false;
        }
        if (Sees({"MessageBox_OK"})) {
            HandleInterruptions();
            return false;
        }
        if (AnswerRetryBox()) {
            // The end of the battle could not reach the server: retried, its result is still to come.
            until = _app.Time() + kBattleSeconds;
            continue;
        }
        if (auto bonus = Locate({"BonusItem"})) {
            // One tap per item: a caught one flies to the counters before it goes.
            const Engine::Node* node = _driver->Find(*bonus);
            if (node != nullptr && node != _lastBonus && _driver->Tap(*bonus)) {
                ++_report.actions;
                ++_report.bonusItems;
                _lastBonus = node;
                continue;
            }
        }
        _driver->RunFrames(6);
        // The first battles' screens, once they are under way.
        if (!shot && _app.Time() > started + 6.0 && _report.battles + _report.towerRuns <= 3) {
            SaveScreen(fmt::format("battle-{}", _report.battles + _report.towerRuns));
            shot = true;
        }
    }
    Wait(0.8); // a person reads the result
    // The interstitial of every fifth stage comes up over the result: wait it out and close it.
    for (int tries = 0; tries < 3 && Sees({"HouseAds", "Overlay"}); ++tries)
        HandleInterruptions();
    if (_report.battles + _report.towerRuns <= 3)
        SaveScreen(fmt::format("result-{}", _report.battles + _report.towerRuns));
    return true;
}

void PlayerBot::CloseResult(std::string_view element) {
    Tap({element, "CloseBtn"});
    WaitFor([&] { return !Sees({element}); }, kAnswerSeconds);
    ReadCounters();
}

void PlayerBot::ClimbTower() {
    ReadCounters();
    // Another run only when the hero has grown since the last one.
    const int strength = _report.last.atkLevel + _report.last.hpLevel + _report.equips + _report.combines;
    if (strength <= _towerStrengthAtLastRun) return;
    if (_report.last.tickets.value_or(0) <= 0) {
        // Out of tickets: the tower's menu offers more for an advertisement.
        if (!OpenTab("InfinityStage")) return;
        const auto before = _report.last.tickets.value_or(0);
        WatchAdvertisement({"InfinityStage", "TicketRefill"}, [&] {
            ReadCounters();
            return _report.last.tickets.value_or(0) > before;
        });
        if (!_report.Ok()) return;
        ReadCounters();
    }
    const auto tickets = _report.last.tickets;
    if (!tickets || *tickets <= 0) return;
    if (!OpenTab("InfinityStage")) return;
    if (auto floor = NumberOf({"InfinityStage", "Header", "Text"}))
        _report.last.towerFloor = static_cast<int>(*floor);
    if (!Tap({"InfinityStage", "Start"})) return;
    _towerStrengthAtLastRun = strength;
    ++_report.towerRuns;
    if (!FollowBattle("InfinityResult")) return;
    CloseResult("InfinityResult");
    if (_report.last.tickets != *tickets - 1)
        Problem(
            fmt::format("a tower run left {} tickets of {}", _report.last.tickets.value_or(-1), *tickets));
    if (OpenTab("InfinityStage")) {
        Wait(1.0);
        if (auto floor = NumberOf({"InfinityStage", "Header", "Text"}))
            _report.last.towerFloor = static_cast<int>(*floor);
        if (auto rank = TextOf({"InfinityStage", "Ranking", "Rank"})) _report.last.rank = *rank;
    }
}

} // namespace Bot
