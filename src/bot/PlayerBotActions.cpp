// The bot's hands: taps, drags, waiting for the screen to answer, and opening and closing tabs.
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

// ---- Doing ------------------------------------------------------------------------------------------

bool PlayerBot::WaitWhileLoading() {
    // The loading image covers the screen while a request is out. The answer comes in wall time, however
    // fast the virtual clock runs, so the patience is wall time too.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        if (_app.QuitRequested()) return false;
        // A request that could not reach the server is asked for again before anything else is done.
        if (AnswerRetryBox()) {
            until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            continue;
        }
        if (!Sees({kMain, "Loading"})) return true;
        if (std::chrono::steady_clock::now() > until || _app.QuitRequested()) {
            Problem("the loading image stayed for 30 seconds");
            return false;
        }
        _driver->RunFrames(1);
    }
}

bool PlayerBot::TapPath(const std::string& path) {
    if (!WaitWhileLoading()) return false;
    if (!_driver->Tap(path)) {
        Problem("could not tap " + path + ": " + _driver->LastError());
        return false;
    }
    ++_report.actions;
    Wait(kLookSeconds);
    Progress(false);
    return true;
}

bool PlayerBot::Tap(std::initializer_list<std::string_view> names) {
    const auto path = Locate(names);
    if (!path) return false;
    return TapPath(*path);
}

bool PlayerBot::DragPath(const std::string& from, const std::string& to) {
    if (!WaitWhileLoading()) return false;
    if (!_driver->Drag(from, to, 12)) {
        Problem("could not drag " + from + " to " + to + ": " + _driver->LastError());
        return false;
    }
    ++_report.actions;
    Wait(kLookSeconds);
    Progress(false);
    return true;
}

void PlayerBot::Wait(double seconds) {
    const double until = _app.Time() + seconds;
    while (_app.Time() < until && !_app.QuitRequested())
        _driver->RunFrames(1);
}

bool PlayerBot::AnswerRetryBox() {
    // Another request is still out: its loading image covers the box until it ends.
    if (Sees({kMain, "Loading"})) return false;
    const auto retry = Locate({"MessageBox_YESNO", "YES"});
    if (!retry || TextOf({"MessageBox_YESNO", "YES", "Text"}).value_or("") != Term("Common_Retry"))
        return false;
    // The server cannot be reached: a player waits a moment and tries again (the box also closes by
    // itself once the server is back).
    const auto wallUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < wallUntil && Sees({"MessageBox_YESNO"}) &&
           !_app.QuitRequested())
        _driver->RunFrames(1);
    if (Sees({kMain, "Loading"})) return true;
    const auto still = Locate({"MessageBox_YESNO", "YES"});
    if (!still) return true;
    // A popup shown after the box (a battle's result) covers it: that one is dealt with first.
    if (!_driver->Tap(*still)) return false;
    ++_report.actions;
    _driver->RunFrames(30); // its fade
    if (!Sees({"MessageBox_YESNO"}) || Sees({kMain, "Loading"})) {
        _unansweredRetries = 0;
    } else if (++_unansweredRetries > 20) {
        Problem("the Retry box does not close when pressed");
        return false;
    }
    return true;
}

bool PlayerBot::WaitFor(const std::function<bool()>& done, double seconds, double leastWallSeconds) {
    // Answers from the backend come in wall time, however fast the virtual clock runs: a wait that
    // expects one also lasts a little wall time before it gives up.
    double until = _app.Time() + seconds;
    auto wallUntil = std::chrono::steady_clock::now() + std::chrono::duration<double>(leastWallSeconds);
    while (!done()) {
        if (_app.QuitRequested()) return false;
        // An answer that could not come yet: it is asked for again, and the wait starts over.
        if (AnswerRetryBox()) {
            until = _app.Time() + seconds;
            wallUntil = std::chrono::steady_clock::now() + std::chrono::duration<double>(leastWallSeconds);
            continue;
        }
        if (_app.Time() >= until && std::chrono::steady_clock::now() >= wallUntil) return false;
        _driver->RunFrames(1);
    }
    return true;
}

bool PlayerBot::OpenTab(std::string_view tab) {
    if (MainPart("Panels", tab).has_value()) return true;
    const auto path = MainPart("Tabs", tab);
    if (!path) {
        Problem(fmt::format("the {} tab cannot be seen", tab));
        return false;
    }
    if (!TapPath(*path)) return false;
    if (!WaitFor([&] { return MainPart("Panels", tab).has_value(); }, kAnswerSeconds)) {
        Problem(fmt::format("the {} tab did not open", tab));
        return false;
    }
    Wait(0.5); // the panel fades in; a person reads it once it stands
    return true;
}

bool PlayerBot::CloseTabs() {
    for (const char* tab : {"Stage", "InfinityStage", "Item", "Shop", "Setting"}) {
        if (!MainPart("Panels", tab).has_value()) continue;
        // A tab that is on switches off when tapped again, uncovering the hero.
        const auto toggle = MainPart("Tabs", tab);
        if (!toggle || !TapPath(*toggle)) return false;
        if (!WaitFor([&] { return !MainPart("Panels", tab).has_value(); }, kAnswerSeconds)) {
            Problem(fmt::format("the {} tab did not close", tab));
            return false;
        }
    }
    return true;
}

void PlayerBot::CloseTopPopup() {
    if (!WaitWhileLoading()) return;
    _driver->Back();
    ++_report.actions;
    Wait(kLookSeconds);
}

} // namespace Bot
