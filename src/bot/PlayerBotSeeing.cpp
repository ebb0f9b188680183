// The bot's eyes: finding nodes by name, and reading the counters, texts and inventory off the screens.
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

// ---- Seeing -----------------------------------------------------------------------------------------

std::optional<std::string> PlayerBot::Locate(std::initializer_list<std::string_view> names) const {
    // Without this check, `names.end() - 1` below would point before the start of an empty list.
    if (names.size() == 0) return std::nullopt;
    const std::string_view last = *(names.end() - 1);
    std::optional<std::string> found;
    _app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
        // The last name is the node's own. Returning true moves on to the next node, so a mismatch
        // at any test below costs only this candidate.
        if (node.Name() != last) return true;
        // The other names, innermost first, must appear among the ancestors (the scene's name last).
        auto want = std::make_reverse_iterator(names.end() - 1);
        const auto wantEnd = std::make_reverse_iterator(names.begin());
        // Ancestors that don't match are stepped over, so the names need the right order but may
        // have gaps between them. For {"Main", "Header", "Gold"}, a node "Gold" climbs until it
        // meets "Header", then on until it meets "Main".
        for (const Engine::Node* up = node.Parent(); up != nullptr && want != wantEnd; up = up->Parent()) {
            if (up->Name() == *want) ++want;
        }
        // The scene is not in the parent chain, so its name is compared separately, and only when
        // the outermost name is the one still unmatched.
        if (want != wantEnd && std::next(want) == wantEnd && node.GetScene().Name() == *want) ++want;
        if (want != wantEnd) return true;
        std::string path = node.Path();
        // A match that is active but not visible doesn't end the search, as a later node with the
        // same names may be on screen.
        if (!_driver->IsVisible(path)) return true;
        found = std::move(path);
        return false;
    });
    return found;
}

std::optional<std::string> PlayerBot::MainPart(std::string_view group, std::string_view name) const {
    // Only the group's own children: panels hold nodes of the same names ("Item" cells in the shop).
    std::optional<std::string> found;
    _app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
        // Unlike in Locate, the group must be the direct parent; only "Main" may sit at any height
        // above, the group itself included.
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

bool PlayerBot::BuffRuns(std::string_view badge) const {
    // The main screen's own badge, beside the counters (the tower menu has buttons of the same name).
    bool shown = false;
    _app.Scenes().WalkAll(Engine::EFind::ActiveOnly, [&](const Engine::Node& node) {
        if (node.Name() != badge || node.Parent() == nullptr || node.Parent()->Name() != "Background")
            return true;
        const Engine::Node* main = node.Parent()->Parent();
        if (main == nullptr || main->Name() != "Main") return true;
        shown = _driver->IsVisible(node.Path());
        // Stops at the first visible badge, so a hidden one found later can't reset `shown` to
        // false.
        return !shown;
    });
    return shown;
}

std::optional<std::string> PlayerBot::TextOf(std::initializer_list<std::string_view> names) const {
    const auto path = Locate(names);
    if (!path) return std::nullopt;
    return _driver->GetText(*path);
}

// Reads the first run of digits and ignores what surrounds it: "+3" gives 3, and "1,250/3,000"
// gives 1250, because the slash ends the run. Text without a digit gives nullopt, which keeps "no
// number" distinct from 0.
std::optional<std::int64_t> PlayerBot::ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size()) return std::nullopt;
    // The minus counts only directly before the first digit: "-5" is -5, but "- 5" is 5.
    const bool negative = i > 0 && text[i - 1] == '-';
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Checked before multiplying, since signed overflow is undefined. The bound leaves
            // room for any next digit, 9 included, so the few values just below INT64_MAX are
            // refused too.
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

// Empty when the node isn't visible, has no text or shows no digit; callers can't tell which.
std::optional<std::int64_t> PlayerBot::NumberOf(std::initializer_list<std::string_view> names) const {
    const auto text = TextOf(names);
    if (!text) return std::nullopt;
    return ParseNumber(*text);
}

// A counter that can't be read now keeps its previous value, so the state may mix fresh numbers
// with ones from an earlier screen. The tests ask whether a number was read, not whether it is
// non-zero, so a 0 is stored.
void PlayerBot::ReadCounters() {
    ScreenState& s = _report.last;
    if (auto v = NumberOf({"Main", "Header", "Gold"})) s.gold = v;
    if (auto v = NumberOf({"Main", "Header", "Diamond"})) s.diamonds = v;
    if (auto v = NumberOf({"Main", "Header", "Ticket"})) s.tickets = v;
    if (auto v = NumberOf({"HeroInfo", "AtkUpgrade", "Level"})) s.atkLevel = static_cast<int>(*v);
    if (auto v = NumberOf({"HeroInfo", "HpUpgrade", "Level"})) s.hpLevel = static_cast<int>(*v);
}

std::vector<PlayerBot::Slot> PlayerBot::ReadInventory() const {
    std::vector<Slot> slots;
    for (int i = 0; i < kInventoryCells; ++i) {
        // Two digits, zero-padded: "Slot00" to "Slot19".
        const std::string name = fmt::format("Slot{:02}", i);
        const auto path = Locate({"Item", "Grid", name});
        // Skipped cells leave no gap in the result, so an index into it is not a cell number;
        // `path` identifies the cell.
        if (!path) continue;
        const Engine::Node* icon = _driver->Find(*path + "/Icon");
        const auto* image = icon ? icon->GetComponent<Engine::ImageView>() : nullptr;
        if (!icon || !icon->ActiveInHierarchy() || !image || !image->GetSprite().Valid()) continue;
        // An empty cell shows a placeholder picture but no level.
        if (!_driver->IsVisible(*path + "/Level")) continue;
        Slot slot;
        slot.path = *path;
        slot.picture = image->GetSprite().name;
        // With the grade hidden, the rarity stays empty, which RarityRank ranks 0, below "D".
        if (_driver->IsVisible(*path + "/Grade"))
            slot.rarity = _driver->GetText(*path + "/Grade").value_or("");
        // "+3" becomes 3; a level text without digits becomes 0, and the item is still listed.
        slot.level =
            static_cast<int>(ParseNumber(_driver->GetText(*path + "/Level").value_or("")).value_or(0));
        slot.worn = _driver->IsVisible(*path + "/Equip");
        slots.push_back(std::move(slot));
    }
    return slots;
}

} // namespace Bot
