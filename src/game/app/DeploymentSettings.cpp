/*
 * Reads a TOML file of advertising identifiers, links and house ad timings into the settings
 * object. LoadFile gets the text and passes it to LoadText, which parses it, refuses unknown
 * names, then reads each key into a copy and assigns the copy back only if every read succeeded.
 * Each step that fails returns false with a reason in error, and the object then keeps its former
 * values.
 */
#include "game/app/DeploymentSettings.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <toml++/toml.h>

namespace Varnel {

namespace {

// A missing section or key counts as success and leaves out as it was, so each setting is
// optional. A value of another type, such as app_id = 5, fails.
bool ReadString(const toml::table& table, std::string_view section, std::string_view key, std::string& out,
                std::string& error) {
    const auto node = table[section][key];
    if (!node) return true;
    const auto value = node.value<std::string>();
    if (!value) {
        error = std::string(section) + "." + std::string(key) + " must be a string";
        return false;
    }
    out = *value;
    return true;
}

template <typename Number>
bool ReadNumber(const toml::table& table, std::string_view key, double min, double max, Number& out,
                std::string& error) {
    const auto node = table["house_ads"][key];
    if (!node) return true;
    const auto value = node.value<double>();
    // Written as a negated range test so that nan, which TOML allows, is refused too. The check
    // comes before the cast below, which drops the fraction for an integer target: 2.7 becomes 2.
    if (!value || !(*value >= min && *value <= max)) {
        error = "house_ads." + std::string(key) + " must be a number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    out = static_cast<Number>(*value);
    return true;
}

// Every section and key the file may hold: anything else is a typo, and a typo must not pass unseen.
bool OnlyKnownKeys(const toml::table& table, std::string& error) {
    // A new setting needs its name here as well as a read in LoadText; without the entry a file
    // that uses it is refused.
    static const std::map<std::string, std::set<std::string>, std::less<>> known = {
        {"ads", {"app_id", "banner_unit", "rewarded_unit", "interstitial_unit"}},
        {"game_services", {"leaderboard", "redirect_uri"}},
        {"links", {"store_page", "support_address", "terms", "privacy"}},
        {"house_ads",
         {"fill_rate", "fail_first_loads", "load_seconds", "interstitial_seconds", "rewarded_seconds"}},
    };
    for (const auto& [section, node] : table) {
        const auto keys = known.find(section.str());
        // A bare key above the first section lands here too: fill_rate = 0.5 on its own is
        // reported as unknown section [fill_rate].
        if (keys == known.end() || !node.is_table()) {
            error = "unknown section [" + std::string(section.str()) + "]";
            return false;
        }
        for (const auto& [key, value] : *node.as_table()) {
            if (!keys->second.contains(std::string(key.str()))) {
                error = "unknown key " + std::string(section.str()) + "." + std::string(key.str());
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool DeploymentSettings::LoadFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!LoadText(text.str(), error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool DeploymentSettings::LoadText(std::string_view text, std::string& error) {
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& e) {
        error = std::string(e.description());
        return false;
    }
    if (!OnlyKnownKeys(table, error)) return false;
    // Starting from the present values lets files be layered: a second load changes only the keys
    // it names.
    DeploymentSettings read = *this;
    auto& ids = read.identifiers;
    // The chain stops at the first failure, so error describes the first bad value in this order,
    // not in the file's order.
    const bool ok =
        ReadString(table, "ads", "app_id", ids.appID, error) &&
        ReadString(table, "ads", "banner_unit", ids.adUnitID, error) &&
        ReadString(table, "ads", "rewarded_unit", ids.rewardAdUnitID, error) &&
        ReadString(table, "ads", "interstitial_unit", ids.fullAdUnitID, error) &&
        ReadString(table, "game_services", "leaderboard", ids.leaderBoardID, error) &&
        ReadString(table, "game_services", "redirect_uri", read.redirectUri, error) &&
        ReadString(table, "links", "store_page", read.storePage, error) &&
        ReadString(table, "links", "support_address", read.supportAddress, error) &&
        ReadString(table, "links", "terms", read.termsUrl, error) &&
        ReadString(table, "links", "privacy", read.privacyUrl, error) &&
        ReadNumber(table, "fill_rate", 0.0, 1.0, read.houseAds.fillRate, error) &&
        ReadNumber(table, "fail_first_loads", 0.0, 1e6, read.houseAds.failFirstLoads, error) &&
        ReadNumber(table, "load_seconds", 0.0, 60.0, read.houseAds.loadSeconds, error) &&
        ReadNumber(table, "interstitial_seconds", 0.0, 120.0, read.houseAds.interstitialSeconds, error) &&
        ReadNumber(table, "rewarded_seconds", 0.0, 120.0, read.houseAds.rewardedSeconds, error);
    if (!ok) return false;
    *this = std::move(read);
    return true;
}

} // namespace Varnel
