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
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Sees({kMain, "Loading"})) {
        if (std::chrono::steady_clock::now() > until || _app.QuitRequested()) {
            Problem("the loading image stayed for 30 seconds");
            return false;
        }
        _driver->RunFrames(1);
    }
    return true;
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

bool PlayerBot::WaitFor(const std::function<bool()>& done, double seconds, double leastWallSeconds) {
    // Answers from the backend come in wall time, however fast the virtual clock runs: a wait that
    // expects one also lasts a little wall time before it gives up.
    const double until = _app.Time() + seconds;
    const auto wallUntil = std::chrono::steady_clock::now() + std::chrono::duration<double>(leastWallSeconds);
    while (!done()) {
        if (_app.QuitRequested()) return false;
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
