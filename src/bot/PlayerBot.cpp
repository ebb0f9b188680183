// The bot: construction, signing in, answering interruptions, and the run that plays stage after stage.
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

PlayerBot::PlayerBot(Engine::Application& app, Engine::HeadlessPlatform& platform, BotOptions options)
    : PlayerBot(app, std::make_unique<Engine::TestDriver>(app, platform), std::move(options)) {}

// The generator's start value is computed from _options, not from the moved-from parameter; this
// works because _options is declared before _random. The arithmetic is unsigned and wraps, and the
// added 1 makes seed 0 start at 1 instead of 0.
PlayerBot::PlayerBot(Engine::Application& app, std::unique_ptr<Engine::TestDriver> driver, BotOptions options)
    : _app(app), _options(std::move(options)), _driver(std::move(driver)),
      _random(_options.seed * 2654435761u + 1) {}

// Defined here because the header only forward-declares TestDriver, and the unique_ptr needs the
// complete type to delete it.
PlayerBot::~PlayerBot() = default;

// Splits a number that runs across the modes. With five stages to a mode, 14 gives mode 14 / 5 = 2
// and stage 14 % 5 + 1 = 5, so "Hard 5". The check above the division keeps the index inside
// kModeNames.
std::string PlayerBot::StageName(int stageNumber) {
    if (stageNumber >= kStageCount) return "all cleared";
    return fmt::format("{} {}", kModeNames[stageNumber / kStagesPerMode], stageNumber % kStagesPerMode + 1);
}

// ---- Playing ----------------------------------------------------------------------------------------

bool PlayerBot::SignIn() {
    const auto inMain = [&] { return Sees({kMain, "Main"}); };
    const double until = _app.Time() + 120.0;
    // Replies come in wall time, however fast the virtual clock runs: a busy server gets a minute of it.
    const auto wallUntil = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!inMain()) {
        if (_app.QuitRequested()) return false;
        // Both limits must have passed. If the virtual clock covers its 120 s in two wall seconds,
        // the loop still goes on until the wall minute is over.
        if (_app.Time() > until && std::chrono::steady_clock::now() > wallUntil) {
            Problem("the main scene did not open within two minutes of game time and one of wall time");
            return false;
        }
        if (Sees({"GoMarket"})) {
            Problem("the version gate asks for an update");
            return false;
        }
        if (auto guest = Locate({"LoginMenu", "GuestBtn"})) {
            if (!TapPath(*guest)) return false;
            // Waits for the tap to take effect before looking again; otherwise the next round
            // could find the same button and press it twice.
            WaitFor([&] { return inMain() || !Sees({"LoginMenu", "GuestBtn"}); }, 30.0);
            continue;
        }
        if (HandleInterruptions()) continue;
        _driver->RunFrames(1);
    }
    WaitFor([&] { return !Sees({kMain, "Loading"}); }, kAnswerSeconds);
    Wait(1.5); // the main screen's popups (the tutorial) fade in
    ReadCounters();
    SaveScreen("main");
    return true;
}

// Handles at most one thing per call, the first match in the order below, and returns true so that
// the caller looks at the screen again. Callers that need a clear screen therefore call it in a
// loop.
bool PlayerBot::HandleInterruptions() {
    if (auto ok = Locate({"MessageBox_OK", "OK"})) {
        // The text is read before the tap, since the tap is meant to close the box. Recording a
        // problem also makes _report.Ok() false, which ends the run.
        const std::string text = TextOf({"MessageBox_OK", "MainText"}).value_or("");
        Problem("a message box says \"" + text + "\"");
        TapPath(*ok);
        return true;
    }
    if (AnswerRetryBox()) return true;
    // A box whose YES reads as the Retry term is left alone here, so a connection question is
    // never answered with NO.
    if (auto no = Locate({"MessageBox_YESNO", "NO"});
        no && TextOf({"MessageBox_YESNO", "YES", "Text"}).value_or("") != Term("Common_Retry")) {
        // The only question the bot ever causes is selling; anything else it declines.
        TapPath(*no);
        return true;
    }
    if (auto close = Locate({"HouseAds", "Overlay", "Close"})) {
        TapPath(*close);
        return true;
    }
    // Reached only while the advertisement shows no Close button. The wait ends when one appears
    // or the overlay goes away; a button that appeared is tapped on the next call.
    if (Sees({"HouseAds", "Overlay"})) {
        if (!WaitFor(
                [&] {
                    return Sees({"HouseAds", "Overlay", "Close"}) || !Sees({"HouseAds", "Overlay"});
                },
                120.0))
            Problem("an advertisement never offered to close");
        return true;
    }
    for (const char* result : {"BattleResult", "InfinityResult"}) {
        if (auto close = Locate({result, "CloseBtn"})) {
            TapPath(*close);
            return true;
        }
    }
    for (const char* popup : {"GachaResult", "ItemInfo", "StageInfo", "ShopDetailItem", "Language"}) {
        if (Sees({popup})) {
            CloseTopPopup();
            return true;
        }
    }
    return false;
}

// ---- Running ----------------------------------------------------------------------------------------

void PlayerBot::Problem(std::string what) {
    if (_options.out) *_options.out << "bot: problem: " << what << "\n";
    // Stored before the screenshot, so the first problem's picture is named problem-1.
    _report.problems.push_back(std::move(what));
    SaveScreen(fmt::format("problem-{}", _report.problems.size()));
}

bool PlayerBot::Done() const {
    // A limit of 0 is switched off. Game time is the application's own clock, so signing in and
    // the tutorial count towards gameMinutes.
    if (_options.actions > 0 && _report.actions >= _options.actions) return true;
    if (_options.gameMinutes > 0 && _app.Time() >= _options.gameMinutes * 60.0) return true;
    return _app.QuitRequested();
}

void PlayerBot::Progress(bool last) {
    // Updated before the early returns, so the report has the right time even when nothing is
    // printed.
    _report.gameSeconds = _app.Time();
    if (!_options.out) return;
    // Counts from the last printed line, not from round multiples: with progressEvery 100, a line
    // printed at 203 actions puts the next at 303 or later.
    if (!last && (_options.progressEvery <= 0 || _report.actions - _lastProgressAt < _options.progressEvery))
        return;
    // The final line is dropped if the same count was just printed. The test for more than 0 lets
    // a run without any actions still print its line.
    if (last && _report.actions == _lastProgressAt && _lastProgressAt > 0) return; // just printed
    _lastProgressAt = _report.actions;
    const ScreenState& s = _report.last;
    // Whole seconds for the h/m/s split: 3725 prints as 1h02m05s.
    const auto seconds = static_cast<long long>(_app.Time());
    *_options.out << fmt::format("bot: {:5} actions, {:2}h{:02}m{:02}s: stage {}, gold {}, diamonds {}, "
                                 "tickets {}, attack Lv {}, hit points Lv "
                                 "{}, tower floor {}{}\n",
                                 _report.actions, seconds / 3600, seconds / 60 % 60, seconds % 60,
                                 StageName(s.openStage), s.gold.value_or(0), s.diamonds.value_or(0),
                                 s.tickets.value_or(0), s.atkLevel, s.hpLevel, s.towerFloor,
                                 s.rank.empty() ? "" : ", rank " + s.rank);
}

void PlayerBot::SaveScreen(const std::string& name) {
    if (_options.screenshotDirectory.empty()) return;
    // The error_code overload reports a file system failure through ec instead of throwing, so a
    // screenshot folder that cannot be made does not end the run here.
    std::error_code ec;
    std::filesystem::create_directories(_options.screenshotDirectory, ec);
    _driver->SaveFramePng(_options.screenshotDirectory / (name + ".png"));
}

bool PlayerBot::SelectMode(int mode) {
    const auto toggle = Locate({"Stage", "Modes", kModeNames[mode]});
    if (!toggle) return false;
    const Engine::Node* node = _driver->Find(*toggle);
    const auto* t = node ? node->GetComponent<Engine::Toggle>() : nullptr;
    // Tapping a toggle that is already on is avoided. A node without a Toggle component also
    // counts as selected.
    if (!t || t->IsOn()) return true;
    // A mode not reached yet does not answer the tap: its toggle stays off.
    return TapPath(*toggle) && t->IsOn();
}

bool PlayerBot::BeginStage(int stageNumber) {
    // Interruptions can be stacked, so they are cleared one by one. The Ok() test ends the loop
    // once a message box has been recorded as a problem.
    while (HandleInterruptions() && _report.Ok()) {
    }
    if (!OpenTab("Stage") || !SelectMode(stageNumber / kStagesPerMode)) return false;
    // The buttons are numbered from 1 within their mode: stage 7 is mode 1, button "Stage3".
    if (!Tap({"Stage", "Stages", fmt::format("Stage{}", stageNumber % kStagesPerMode + 1)})) return false;
    if (!WaitFor([&] { return Sees({"StageInfo", "Start"}); }, kAnswerSeconds)) return false;
    if (!Tap({"StageInfo", "Start"})) return false;
    // The info popup going away is taken as the sign that the battle started.
    return WaitFor([&] { return !Sees({"StageInfo"}); }, kAnswerSeconds);
}

bool PlayerBot::FollowTutorial() {
    if (!Sees({"Tutorial"})) return true;
    if (!OpenTab("Item")) return false;
    // The tutorial's hint lies over the spare pieces; what is worn stays outside its hole.
    if (!CombineOnce(true)) {
        // Reported only if nothing was recorded yet, so the first cause is not followed by a
        // second, vaguer problem.
        if (_report.Ok()) Problem("the tutorial's combine found no matching pair in the inventory");
        return false;
    }
    if (!BeginStage(0)) {
        if (_report.Ok()) Problem("the tutorial's first battle did not start");
        return false;
    }
    ++_report.battles;
    if (!FollowBattle("BattleResult")) return false;
    // The result has to be read before CloseResult takes the screen away.
    if (TextOf({"BattleResult", "MainText"}).value_or("") == "SUCCESS") ++_report.stageClears;
    CloseResult("BattleResult");
    if (Sees({"Tutorial"})) Problem("the tutorial is still shown after the first battle");
    return _report.Ok();
}

// Repeats prepare, upgrade, draw, fight and climb until a budget is spent or a problem is
// recorded. Both are tested between the steps too, so a limit reached in one step keeps the next
// from starting.
BotReport PlayerBot::Play() {
    if (!SignIn()) return _report;
    // The result can be ignored: a problem recorded here fails the loop's Ok() test before the
    // first round.
    FollowTutorial();
    while (!Done() && _report.Ok()) {
        if (HandleInterruptions()) continue;
        Prepare();
        if (Done() || !_report.Ok()) break;
        Upgrade();
        if (Done() || !_report.Ok()) break;
        Draw();
        if (Done() || !_report.Ok()) break;
        FightStage();
        if (Done() || !_report.Ok()) break;
        ClimbTower();
    }
    // What the screens show at the end: the stage menu's open stages and the counters.
    if (_report.Ok()) {
        // Leftover popups are cleared first so that the stage tab can be opened and read. The
        // closing lines below print what is read here.
        while (HandleInterruptions() && _report.Ok()) {
        }
        if (OpenTab("Stage")) ReadStageMenu();
        ReadCounters();
    }
    Progress(true);
    if (_options.out) {
        const ScreenState& s = _report.last;
        *_options.out << fmt::format(
            "bot: screen gold={} diamonds={} tickets={} atk={} hp={} stage={} floor={}\n",
            s.gold.value_or(-1), s.diamonds.value_or(-1), s.tickets.value_or(-1), s.atkLevel, s.hpLevel,
            s.openStage, s.towerFloor);
    }
    SaveScreen("last");
    return _report;
}

} // namespace Bot
