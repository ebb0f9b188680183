#include "PlayerBot.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Localization.h"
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

// What one inventory cell shows.
struct PlayerBot::Slot {
    // Names the cell, not the piece: after a change in the grid the same path may show another
    // piece.
    std::string path;
    std::string picture; // the icon's sprite name: one per kind and rarity
    std::string rarity;  // the rarity letter
    int level = 0;       // "+3"
    bool worn = false;   // the "E" mark
};

namespace {

// A game text as the player reads it in the current language.
std::string Term(std::string_view key) {
    const auto* localization = Engine::Localization::Current();
    return localization != nullptr ? localization->GetTranslation(key) : std::string(key);
}

constexpr const char* kMain = "SceneMain";
// Stages are numbered from 0 across the modes, so stage 7 is mode 7 / 5 = 1 and button 7 % 5 + 1 =
// 3, shown as "Normal 3".
constexpr int kStagesPerMode = 5;
constexpr int kStageCount = 15;
constexpr int kInventoryCells = 20;
// Cells kept free for a draw's item and a clear's rewards (a stage starts only below 19 items).
constexpr int kKeepFree = 4;
// Game seconds a screen gets to answer an action before the bot calls it stuck.
constexpr double kAnswerSeconds = 8.0;
// A battle's floors are short; a whole stage or tower run is bounded well below this.
constexpr double kBattleSeconds = 30.0 * 60.0;
// A person looks for about a third of a second between taps.
constexpr double kLookSeconds = 0.35;
// Two +2 pieces make a +3 and cost 500 * 3 = 1,500 gold.
constexpr std::int64_t kCombineGoldPerLevel = 500;
constexpr int kAdvertisementsPerDay = 20;

const char* const kModeNames[] = {"Easy", "Normal", "Hard"};

// The rank is the letter's position in kOrder plus one, so "N" gives 1 and "L" gives 5. An empty
// or unknown letter gives 0 and sorts below the known ones.
int RarityRank(std::string_view letter) {
    static const std::string_view kOrder = "NRSUL"; // normal, rare, super, unique, legend
    const auto at = letter.empty() ? std::string_view::npos : kOrder.find(letter.front());
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

} // namespace

PlayerBot::PlayerBot(Engine::Application& app, Engine::HeadlessPlatform& platform, BotOptions options)
    : PlayerBot(app, std::make_unique<Engine::TestDriver>(app, platform), std::move(options)) {}

// The seed is scrambled and raised by one, so seed 0 starts from 1. Equal seeds give FightStage
// the same sequence of random choices.
PlayerBot::PlayerBot(Engine::Application& app, std::unique_ptr<Engine::TestDriver> driver, BotOptions options)
    : _app(app), _options(std::move(options)), _driver(std::move(driver)), _random(_options.seed * 2654435761u + 1) {}

// Defined here, where TestDriver is a complete type, because the unique_ptr needs that to delete
// it.
PlayerBot::~PlayerBot() = default;

// Expects a number of 0 or more; 15 and above have no mode name left to look up.
std::string PlayerBot::StageName(int stageNumber) {
    if (stageNumber >= kStageCount) return "all cleared";
    return fmt::format("{} {}", kModeNames[stageNumber / kStagesPerMode], stageNumber % kStagesPerMode + 1);
}

// ---- Seeing -----------------------------------------------------------------------------------------

std::optional<std::string> PlayerBot::Locate(std::initializer_list<std::string_view> names) const {
    // The last name is the node wanted and the names before it are ancestors from the outside in.
    // The walk stops at the first match that is visible; a callback result of true moves on to the
    // next node.
    if (names.size() == 0) return std::nullopt;
    const std::string_view last = *(names.end() - 1);
    std::optional<std::string> found;
    _app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
        if (node.Name() != last) return true;
        // The other names, innermost first, must appear among the ancestors (the scene's name last).
        auto want = std::make_reverse_iterator(names.end() - 1);
        const auto wantEnd = std::make_reverse_iterator(names.begin());
        // Other nodes may lie between the named ones. For {"Item", "Grid", "Slot03"} the climb
        // looks for Grid first and only above it for Item, so the order of the names matters.
        for (const Engine::Node* up = node.Parent(); up != nullptr && want != wantEnd; up = up->Parent()) {
            if (up->Name() == *want) ++want;
        }
        // Only the outermost name may be left over for the scene, so {kMain, "Loading"} matches a
        // Loading node at any depth of SceneMain.
        if (want != wantEnd && std::next(want) == wantEnd && node.GetScene().Name() == *want) ++want;
        if (want != wantEnd) return true;
        std::string path = node.Path();
        // A match that is not visible is passed over, since another node with the same names may
        // still be on screen.
        if (!_driver->IsVisible(path)) return true;
        found = std::move(path);
        return false;
    });
    return found;
}

// Stricter than Locate: the group must be the direct parent, and an ancestor called Main is
// required. With the groups "Tabs" and "Panels" it tells a tab's button from the panel that the
// button opens.
std::optional<std::string> PlayerBot::MainPart(std::string_view group, std::string_view name) const {
    // Only the group's own children: panels hold nodes of the same names ("Item" cells in the shop).
    std::optional<std::string> found;
    _app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
        if (node.Name() != name || node.Parent() == nullptr || node.Parent()->Name() != group) return true;
        bool inMain = false;
        for (const Engine::Node* up = node.Parent(); up != nullptr && !inMain; up = up->Parent())
            inMain = up->Name() == "Main";
        if (!inMain) return true;
        std::string path = node.Path();
        if (!_driver->IsVisible(path)) return true;
        found = std::move(path);
        return false;
    });
    return found;
}

// Demands the exact chain Main, Background, badge with nothing between. The search goes on past a
// badge that is not visible and ends at the first one that is.
bool PlayerBot::BuffRuns(std::string_view badge) const {
    // The main screen's own badge, beside the counters (the tower menu has buttons of the same name).
    bool shown = false;
    _app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
        if (node.Name() != badge || node.Parent() == nullptr || node.Parent()->Name() != "Background") return true;
        const Engine::Node* main = node.Parent()->Parent();
        if (main == nullptr || main->Name() != "Main") return true;
        shown = _driver->IsVisible(node.Path());
        return !shown;
    });
    return shown;
}

std::optional<std::string> PlayerBot::TextOf(std::initializer_list<std::string_view> names) const {
    const auto path = Locate(names);
    if (!path) return std::nullopt;
    return _driver->GetText(*path);
}

// Reads the first whole number in a text: "+3" gives 3, "1,250" gives 1250 and "2.5" gives 2. A
// minus counts only directly before the first digit, and a text without digits gives nothing.
std::optional<std::int64_t> PlayerBot::ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return std::nullopt;
    const bool negative = i > 0 && text[i - 1] == '-';
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Tested before the multiplication, so that value * 10 plus a digit of up to 9 cannot
            // overflow. A number that is too long gives nothing instead of a wrapped value.
            if (value > (INT64_MAX - 9) / 10) return std::nullopt;
            value = value * 10 + (c - '0');
        } else if (c == ',' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            continue; // a group separator
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> PlayerBot::NumberOf(std::initializer_list<std::string_view> names) const {
    const auto text = TextOf(names);
    if (!text) return std::nullopt;
    return ParseNumber(*text);
}

// Replaces only what can be read at this moment; a counter that is covered or hidden keeps its
// last known value. The hero's levels therefore stay usable while a tab hides them.
void PlayerBot::ReadCounters() {
    ScreenState& s = _report.last;
    if (auto v = NumberOf({"Main", "Header", "Gold"})) s.gold = v;
    if (auto v = NumberOf({"Main", "Header", "Diamond"})) s.diamonds = v;
    if (auto v = NumberOf({"Main", "Header", "Ticket"})) s.tickets = v;
    if (auto v = NumberOf({"HeroInfo", "AtkUpgrade", "Level"})) s.atkLevel = static_cast<int>(*v);
    if (auto v = NumberOf({"HeroInfo", "HpUpgrade", "Level"})) s.hpLevel = static_cast<int>(*v);
}

// Lists the filled cells in grid order. With no visible grid the list is empty, so callers open
// the Item tab first.
std::vector<PlayerBot::Slot> PlayerBot::ReadInventory() const {
    std::vector<Slot> slots;
    for (int i = 0; i < kInventoryCells; ++i) {
        // Two digits are needed to match the cell names, from Slot00 to Slot19.
        const std::string name = fmt::format("Slot{:02}", i);
        const auto path = Locate({"Item", "Grid", name});
        if (!path) continue;
        const Engine::Node* icon = _driver->Find(*path + "/Icon");
        const auto* image = icon ? icon->GetComponent<Engine::ImageView>() : nullptr;
        if (!icon || !icon->ActiveInHierarchy() || !image || !image->GetSprite().Valid()) continue;
        // An empty cell shows a placeholder picture but no level.
        if (!_driver->IsVisible(*path + "/Level")) continue;
        Slot slot;
        slot.path = *path;
        slot.picture = image->GetSprite().name;
        if (_driver->IsVisible(*path + "/Grade")) slot.rarity = _driver->GetText(*path + "/Grade").value_or("");
        // A level text without a number counts as level 0.
        slot.level = static_cast<int>(ParseNumber(_driver->GetText(*path + "/Level").value_or("")).value_or(0));
        slot.worn = _driver->IsVisible(*path + "/Equip");
        slots.push_back(std::move(slot));
    }
    return slots;
}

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

// The route for ordinary taps: wait out the loading image, tap, count the action, pause as a
// person would, then perhaps print progress. A false result comes with a problem already recorded,
// so callers can simply return.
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
    // A node that cannot be seen is not recorded as a problem here; the caller decides whether its
    // absence matters.
    if (!path) return false;
    return TapPath(*path);
}

// Keeps the order and the contract of TapPath, and counts as one action however far the drag goes.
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

// Measured on the application's clock, not the wall clock; a quit request ends it early.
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
    // An open tab must not be tapped again, because that would switch it off, which is how
    // CloseTabs works.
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
    // Each name is used for the panel and for its toggle. A tab missing from this list would stay
    // open over the hero's upgrade buttons, which Upgrade needs.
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

// Sends the back action, so no close button has to be found. It does not check what was closed, so
// call it only when a popup is known to be up.
void PlayerBot::CloseTopPopup() {
    if (!WaitWhileLoading()) return;
    _driver->Back();
    ++_report.actions;
    Wait(kLookSeconds);
}

// ---- Playing ----------------------------------------------------------------------------------------

bool PlayerBot::SignIn() {
    const auto inMain = [&] { return Sees({kMain, "Main"}); };
    const double until = _app.Time() + 120.0;
    // Replies come in wall time, however fast the virtual clock runs: a busy server gets a minute of it.
    const auto wallUntil = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!inMain()) {
        if (_app.QuitRequested()) return false;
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

bool PlayerBot::HandleInterruptions() {
    if (auto ok = Locate({"MessageBox_OK", "OK"})) {
        const std::string text = TextOf({"MessageBox_OK", "MainText"}).value_or("");
        Problem("a message box says \"" + text + "\"");
        TapPath(*ok);
        return true;
    }
    if (AnswerRetryBox()) return true;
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
    if (Sees({"HouseAds", "Overlay"})) {
        if (!WaitFor([&] { return Sees({"HouseAds", "Overlay", "Close"}) || !Sees({"HouseAds", "Overlay"}); },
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

// Merges the first pair with equal picture, rarity and level that the known gold can pay for. Each
// call reads the grid afresh, because a merge changes it, so Prepare calls this until it returns
// false. False means that no such pair was left or that the attempt failed.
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
            // With neither worn the earlier cell, x, is kept; with both worn it is y.
            const Slot& spare = y.worn ? x : y;
            const std::int64_t goldBefore = _report.last.gold.value_or(0);
            if (!DragPath(spare.path, kept.path)) return false;
            // Two pieces become one, so the count tells the outcome: 7 filled cells must turn into
            // 6.
            const bool combined = WaitFor([&] { return ReadInventory().size() == slots.size() - 1; }, kAnswerSeconds);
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
            // The next pair's price has to be tested against the gold that is left now.
            ReadCounters();
            (void)goldBefore;
            return true;
        }
    }
    return false;
}

// Judges pieces by the number in their detail popup and puts on the best spare of each kind,
// weapons by ATK and the others by HP. One pass collects the worn values, a second finds better
// spares, and a third equips them.
void PlayerBot::EquipBest() {
    // Values are remembered by picture and level and kept between rounds, so a look that was
    // inspected once needs no further tap.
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
        // Closed before the text is examined, so the returns below leave the grid uncovered.
        CloseTopPopup();
        const bool weapon = text.find("ATK") != std::string::npos;
        const auto at = text.find(weapon ? "ATK" : "HP");
        if (at == std::string::npos) return std::nullopt;
        // Starting at the label skips any number before it: from "Lv 3 ATK 120" this takes 120.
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
        // A kind with nothing worn reads as 0 here, so any positive value qualifies. An equal
        // value does not, which avoids swapping pieces for no gain.
        if (!stat || stat->second <= worn[stat->first]) continue;
        auto& current = best[stat->first];
        if (stat->second > current.first) current = {stat->second, slot.picture + "+" + std::to_string(slot.level)};
    }
    for (const auto& entry : best) {
        // The piece's look, "picture+level"; a plain name, since lambdas below take it.
        const std::string& look = entry.second.second;
        // Read again for each kind and matched by look, because equipping the previous piece may
        // have changed what the cells hold.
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
            // Any worn cell with this look will do, so it does not matter where the piece ends up
            // in the grid.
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
            // One copy is enough; identical ones stay spare.
            break;
        }
    }
}

// Sells the weakest spare pieces while the inventory is nearly full.
void PlayerBot::Prepare() {
    if (!OpenTab("Item")) return;
    ReadCounters();
    // Combining comes first because it frees cells and may produce the piece that EquipBest then
    // chooses. Equipping comes before selling, so that the new best piece is already marked as
    // worn and is kept.
    while (_report.Ok() && !Done() && CombineOnce()) {
    }
    if (!_report.Ok() || Done()) return;
    EquipBest();
    if (!_report.Ok() || Done()) return;
    auto slots = ReadInventory();
    // Selling starts above 16 of the 20 cells and stops once four are free.
    while (static_cast<int>(slots.size()) > kInventoryCells - kKeepFree && _report.Ok() && !Done()) {
        // Spare pieces sort before worn ones, then lower rarity, then lower level. A worn piece is
        // therefore the minimum only when no spare is left, and the check below stops there.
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
        // The question is optional: when none appears within two game seconds, the shrinking
        // inventory below still decides whether the sale went through.
        if (WaitFor([&] { return Sees({"MessageBox_YESNO", "YES"}); }, 2.0, 0.0)) Tap({"MessageBox_YESNO", "YES"});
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

// Buys one level at a time and reads gold and prices again before each purchase. The tabs are
// closed first because the buttons belong to the hero's panel.
void PlayerBot::Upgrade() {
    if (!CloseTabs()) return;
    // A round makes at most 200 purchases, so a screen that keeps offering affordable levels
    // cannot hold the bot here.
    for (int guard = 0; guard < 200 && _report.Ok() && !Done(); ++guard) {
        ReadCounters();
        const auto gold = _report.last.gold;
        const auto atkCost = NumberOf({"HeroInfo", "AtkUpgrade", "Cost"});
        const auto hpCost = NumberOf({"HeroInfo", "HpUpgrade", "Cost"});
        // A price without a readable number ends the upgrading quietly, not as a problem.
        if (!gold || !atkCost || !hpCost) return;
        // The cheaper stat first; attack on a tie, since it shortens every floor.
        const bool atk = *atkCost <= *hpCost;
        const std::int64_t cost = atk ? *atkCost : *hpCost;
        if (*gold < cost) return;
        const int levelBefore = atk ? _report.last.atkLevel : _report.last.hpLevel;
        if (!Tap({"HeroInfo", atk ? "AtkUpgrade" : "HpUpgrade"})) return;
        // Level and gold must both show the purchase: with 1,000 gold and a cost of 300, the level
        // rises by one and exactly 700 remains.
        const bool answered = WaitFor(
            [&] {
                ReadCounters();
                return (atk ? _report.last.atkLevel : _report.last.hpLevel) == levelBefore + 1 &&
                       _report.last.gold == *gold - cost;
            },
            kAnswerSeconds);
        if (!answered) {
            Problem(fmt::format("the {} upgrade for {} gold was not answered on screen", atk ? "attack" : "hit-point",
                                cost));
            return;
        }
        ++_report.upgrades;
    }
}

// Makes at most one draw a round, and only when four cells stay free after it: a count of 15
// allows a draw, 16 does not.
void PlayerBot::Draw() {
    ReadCounters();
    const auto diamonds = _report.last.diamonds;
    if (!diamonds || *diamonds <= 0) return;
    // The bag is shut by now (the hero's card was needed): what it last showed, and one more per draw.
    if (_inventoryCount + 1 > kInventoryCells - kKeepFree) return;
    if (!OpenTab("Shop")) return;
    const auto price = NumberOf({"Shop", "Gacha", "Cost"});
    if (!price || *diamonds < *price) return;
    if (!Tap({"Shop", "Gacha"})) return;
    if (!WaitFor([&] { return Sees({"GachaResult"}); }, kAnswerSeconds * 2)) {
        Problem("a draw showed no result");
        return;
    }
    Wait(1.0);
    CloseTopPopup();
    ReadCounters();
    // Compared exactly: 500 diamonds less a price of 100 must show 400.
    if (_report.last.diamonds != *diamonds - *price)
        Problem(fmt::format("a draw for {} diamonds left {} of {}", *price, _report.last.diamonds.value_or(-1),
                            *diamonds));
    ++_report.draws;
    // Kept by hand, as the Item tab is not opened again here; Prepare stores the real count when
    // it next gets through the grid.
    ++_inventoryCount;
}

bool PlayerBot::WatchAdvertisement(std::initializer_list<std::string_view> button,
                                   const std::function<bool()>& rewarded) {
    // The backend pays a number of rewarded advertisements a UTC day and answers any beyond them with
    // nothing, so a player who knows the game stops there.
    const auto day = std::chrono::duration_cast<std::chrono::hours>(
                         std::chrono::system_clock::now().time_since_epoch()).count() / 24;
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

void PlayerBot::ReadStageMenu() {
    // The open stages of each mode: the mode's toggle, then the five buttons and their locks.
    int open = 0;
    for (int mode = 0; mode < 3; ++mode) {
        if (!SelectMode(mode)) break;
        Wait(0.2);
        int openHere = 0;
        for (int stage = 0; stage < kStagesPerMode; ++stage) {
            const std::string name = fmt::format("Stage{}", stage + 1);
            // Counting stops at the first stage that is missing or locked, so the open stages are
            // taken to be an unbroken row from the first.
            if (!Sees({"Stage", "Stages", name})) break;
            if (Sees({"Stage", "Stages", name, "Lock"})) break;
            ++openHere;
        }
        if (openHere == 0) break;
        open = mode * kStagesPerMode + openHere;
        // A mode that is not fully open ends the search; later modes are not looked at.
        if (openHere < kStagesPerMode) break;
    }
    // Turns the count into a stage number: all of Easy and two of Normal give 1 * 5 + 2 = 7,
    // stored as 6, which is "Normal 2". With nothing open the result is 0.
    _report.last.openStage = std::max(open - 1, 0);
}

// Chooses a stage, starts it with buffs where they are wanted, and follows it to its result. The
// outcome is remembered in _failedStage and _strengthAtFailure, which steer the choice in the next
// round.
void PlayerBot::FightStage() {
    if (!OpenTab("Stage")) return;
    ReadStageMenu();
    if (!_report.Ok()) return;
    int chosen = _report.last.openStage;
    // A frontier that just failed is retried only once the hero has grown; meanwhile the stage before it.
    const int strength = _report.last.atkLevel + _report.last.hpLevel;
    // The remainder is nonzero about two times in three, so even without growth the failed stage
    // is tried again now and then. The random state advances only when the conditions before it
    // hold.
    if (chosen == _failedStage && strength <= _strengthAtFailure && chosen > 0 &&
        (_random = _random * 1664525u + 1013904223u) % 3 != 0)
        chosen -= 1;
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
        if (!BuffRuns("AtkBuff")) WatchAdvertisement({"StageInfo", "AtkAds"}, [&] { return BuffRuns("AtkBuff"); });
        if (!BuffRuns("HpBuff") && Sees({"StageInfo", "HpAds"}))
            WatchAdvertisement({"StageInfo", "HpAds"}, [&] { return BuffRuns("HpBuff"); });
    }
    // Watching an advertisement may have left the stage information closed; the stage's button
    // brings it back before the start.
    if (!Sees({"StageInfo", "Start"})) {
        if (!Tap({"Stage", "Stages", button})) return;
        if (!WaitFor([&] { return Sees({"StageInfo", "Start"}); }, kAnswerSeconds)) return;
    }
    // Kept for the check at the end: a battle may add gold or leave it alone, but must not lower
    // it.
    const auto goldBefore = _report.last.gold;
    if (!Tap({"StageInfo", "Start"})) return;
    ++_report.battles;
    if (!FollowBattle("BattleResult")) return;
    // Anything other than the exact word counts as a loss, including a text that cannot be read.
    const bool lost = TextOf({"BattleResult", "MainText"}).value_or("") != "SUCCESS";
    if (lost) {
        // Only a loss at the highest open stage is remembered; losing the stage before it says
        // nothing new about the frontier.
        if (chosen == _report.last.openStage) {
            _failedStage = chosen;
            _strengthAtFailure = strength;
        }
        // A lost stage offers gold for an advertisement; take it while it lasts.
        ReadCounters();
        const auto before = _report.last.gold.value_or(0);
        // Has to happen before CloseResult, because the button sits on the result itself.
        WatchAdvertisement({"BattleResult", "GoldAds"}, [&] {
            ReadCounters();
            return _report.last.gold.value_or(0) > before;
        });
    } else {
        ++_report.stageClears;
        // No stage has this number, so the next round goes for the highest open stage.
        _failedStage = -1;
    }
    CloseResult("BattleResult");
    if (goldBefore && _report.last.gold && *_report.last.gold < *goldBefore)
        Problem(fmt::format("a battle took gold away ({} to {})", *goldBefore, *_report.last.gold));
}

bool PlayerBot::FollowBattle(std::string_view resultElement) {
    const double started = _app.Time();
    double until = started + kBattleSeconds;
    bool shot = false;
    while (!Sees({resultElement, "CloseBtn"})) {
        // A closed window or SIGTERM stops the clock: the battle would never end.
        if (_app.QuitRequested()) return false;
        if (_app.Time() > until) {
            Problem(fmt::format("a battle showed no {} within {} game minutes", resultElement, kBattleSeconds / 60));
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

// Removes the result that FollowBattle left open and then reads the counters, so that callers can
// compare gold or tickets right away.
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
    // Read before the run as well, so the report has a floor even when the run is cut short.
    if (auto floor = NumberOf({"InfinityStage", "Header", "Text"})) _report.last.towerFloor = static_cast<int>(*floor);
    if (!Tap({"InfinityStage", "Start"})) return;
    // Stored only once the start was tapped; a round that found no ticket or no button does not
    // use up the chance.
    _towerStrengthAtLastRun = strength;
    ++_report.towerRuns;
    if (!FollowBattle("InfinityResult")) return;
    CloseResult("InfinityResult");
    // A run costs exactly one ticket, so 5 must show as 4 afterwards.
    if (_report.last.tickets != *tickets - 1)
        Problem(fmt::format("a tower run left {} tickets of {}", _report.last.tickets.value_or(-1), *tickets));
    // The menu is opened once more for the floor and rank after the run; a value that cannot be
    // read keeps its former state.
    if (OpenTab("InfinityStage")) {
        Wait(1.0);
        if (auto floor = NumberOf({"InfinityStage", "Header", "Text"}))
            _report.last.towerFloor = static_cast<int>(*floor);
        if (auto rank = TextOf({"InfinityStage", "Ranking", "Rank"})) _report.last.rank = *rank;
    }
}

// ---- Running ----------------------------------------------------------------------------------------

void PlayerBot::Problem(std::string what) {
    if (_options.out) *_options.out << "bot: problem: " << what << "\n";
    _report.problems.push_back(std::move(what));
    // Numbered after the entry was added, so problem-1.png belongs to the first problem in the
    // report.
    SaveScreen(fmt::format("problem-{}", _report.problems.size()));
}

// A limit of 0 or less is switched off. With 500 actions and 10 game minutes set, play ends at 500
// actions or 600 game seconds, whichever comes first.
bool PlayerBot::Done() const {
    if (_options.actions > 0 && _report.actions >= _options.actions) return true;
    if (_options.gameMinutes > 0 && _app.Time() >= _options.gameMinutes * 60.0) return true;
    return _app.QuitRequested();
}

void PlayerBot::Progress(bool last) {
    // Set before the output is checked, so the report has the right time even when nothing is
    // printed.
    _report.gameSeconds = _app.Time();
    if (!_options.out) return;
    // With progressEvery at 50 and the last line at action 100, the next comes at the first call
    // from action 150 on. Bonus taps raise the count without calling this, so the line can come a
    // little later.
    if (!last && (_options.progressEvery <= 0 || _report.actions - _lastProgressAt < _options.progressEvery)) return;
    if (last && _report.actions == _lastProgressAt && _lastProgressAt > 0) return; // just printed
    _lastProgressAt = _report.actions;
    const ScreenState& s = _report.last;
    // Whole seconds are needed for the integer divisions below: 3,725 splits into 1h02m05s.
    const auto seconds = static_cast<long long>(_app.Time());
    *_options.out << fmt::format(
        "bot: {:5} actions, {:2}h{:02}m{:02}s: stage {}, gold {}, diamonds {}, tickets {}, attack Lv {}, hit points Lv "
        "{}, tower floor {}{}\n",
        _report.actions, seconds / 3600, seconds / 60 % 60, seconds % 60, StageName(s.openStage), s.gold.value_or(0),
        s.diamonds.value_or(0), s.tickets.value_or(0), s.atkLevel, s.hpLevel, s.towerFloor,
        s.rank.empty() ? "" : ", rank " + s.rank);
}

void PlayerBot::SaveScreen(const std::string& name) {
    if (_options.screenshotDirectory.empty()) return;
    std::error_code ec;
    // With an error code given, a directory that cannot be made does not throw, so a missing
    // picture does not end the run.
    std::filesystem::create_directories(_options.screenshotDirectory, ec);
    _driver->SaveFramePng(_options.screenshotDirectory / (name + ".png"));
}

// Expects a mode from 0 to 2, since it indexes kModeNames directly.
bool PlayerBot::SelectMode(int mode) {
    const auto toggle = Locate({"Stage", "Modes", kModeNames[mode]});
    if (!toggle) return false;
    const Engine::Node* node = _driver->Find(*toggle);
    const auto* t = node ? node->GetComponent<Engine::Toggle>() : nullptr;
    // A mode that is already on is left alone, which saves a tap and counts no action.
    if (!t || t->IsOn()) return true;
    // A mode not reached yet does not answer the tap: its toggle stays off.
    return TapPath(*toggle) && t->IsOn();
}

// Opens a stage by its number from 0 and returns true once the stage information has gone. It
// counts no battle and does not watch it; FollowTutorial does both afterwards.
bool PlayerBot::BeginStage(int stageNumber) {
    // Each call clears one layer. The Ok check ends the loop when a layer cannot be tapped away,
    // which would otherwise be found again without end.
    while (HandleInterruptions() && _report.Ok()) {
    }
    if (!OpenTab("Stage") || !SelectMode(stageNumber / kStagesPerMode)) return false;
    if (!Tap({"Stage", "Stages", fmt::format("Stage{}", stageNumber % kStagesPerMode + 1)})) return false;
    if (!WaitFor([&] { return Sees({"StageInfo", "Start"}); }, kAnswerSeconds)) return false;
    if (!Tap({"StageInfo", "Start"})) return false;
    return WaitFor([&] { return !Sees({"StageInfo"}); }, kAnswerSeconds);
}

// Carries out the two steps the tutorial is waiting for, a combine and the first stage's battle.
// Without a tutorial on screen it returns true at once.
bool PlayerBot::FollowTutorial() {
    if (!Sees({"Tutorial"})) return true;
    if (!OpenTab("Item")) return false;
    // The tutorial's hint lies over the spare pieces; what is worn stays outside its hole.
    if (!CombineOnce(true)) {
        // CombineOnce returns false both when it finds no pair and when it has recorded a failure
        // itself; the check avoids reporting the latter twice.
        if (_report.Ok()) Problem("the tutorial's combine found no matching pair in the inventory");
        return false;
    }
    if (!BeginStage(0)) {
        if (_report.Ok()) Problem("the tutorial's first battle did not start");
        return false;
    }
    ++_report.battles;
    if (!FollowBattle("BattleResult")) return false;
    if (TextOf({"BattleResult", "MainText"}).value_or("") == "SUCCESS") ++_report.stageClears;
    CloseResult("BattleResult");
    if (Sees({"Tutorial"})) Problem("the tutorial is still shown after the first battle");
    return _report.Ok();
}

BotReport PlayerBot::Play() {
    if (!SignIn()) return _report;
    // The result can be ignored: its failures are recorded as problems, and the loop below does
    // not start unless the report is Ok.
    FollowTutorial();
    while (!Done() && _report.Ok()) {
        // A round starts with a clear screen, because its steps look for buttons that a popup
        // could cover.
        if (HandleInterruptions()) continue;
        // Prepare comes first because Draw relies on its count of filled cells, and the gear and
        // levels it and Upgrade bring should be in place before the fights.
        Prepare();
        // Checked between the steps, so that a limit reached in one of them does not start the
        // next.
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
        while (HandleInterruptions() && _report.Ok()) {
        }
        if (OpenTab("Stage")) ReadStageMenu();
        ReadCounters();
    }
    // Prints a closing line regardless of the interval, unless one was just printed at the same
    // action count.
    Progress(true);
    if (_options.out) {
        // In the line below -1 marks a counter that was never read, whereas the progress line
        // shows 0 for it.
        const ScreenState& s = _report.last;
        *_options.out << fmt::format("bot: screen gold={} diamonds={} tickets={} atk={} hp={} stage={} floor={}\n",
                                     s.gold.value_or(-1), s.diamonds.value_or(-1), s.tickets.value_or(-1), s.atkLevel,
                                     s.hpLevel, s.openStage, s.towerFloor);
    }
    SaveScreen("last");
    return _report;
}

} // namespace Bot
