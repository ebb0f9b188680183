// TOML configuration reading, strict about names and types.
#include "server/Config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <toml++/toml.h>

namespace GameServer {

namespace {

// One TOML table being read: remembers which keys were taken so the rest can be reported.
class Section {
public:
    // Keeps a reference, so the table must outlive the section. `where` is the table's path for
    // messages, empty for the root.
    Section(const toml::table& table, std::string where) : _table(table), _where(std::move(where)) {}

    // Sets `out` from the key, or leaves it alone when the key is absent; this is how defaults
    // survive. Types are not converted: 5.0 or "5" is refused for an integer.
    template <typename T> void Read(const char* key, T& out) {
        const toml::node* node = Take(key);
        if (!node) return;
        if constexpr (std::is_same_v<T, bool>) {
            if (!node->is_boolean()) Fail(key, "must be true or false");
            out = node->as_boolean()->get();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!node->is_string()) Fail(key, "must be a string");
            out = node->as_string()->get();
        } else {
            static_assert(std::is_integral_v<T>);
            if (!node->is_integer()) Fail(key, "must be an integer");
            const std::int64_t value = node->as_integer()->get();
            // A negative value fails the first test for an unsigned T. The second compares as
            // unsigned so that T may be as wide as 64 bits, and value > 0 guards it, since -1
            // would turn into a huge number. For a 32-bit signed T, 3000000000 passes the first
            // test and fails the second.
            if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (value > 0 && static_cast<std::uint64_t>(value) > std::numeric_limits<T>::max())) {
                Fail(key, "is out of range");
            }
            out = static_cast<T>(value);
        }
    }

    // Null when the key is absent. Taking the table marks just its own name as known; the keys
    // inside need a Section and a Finish of their own.
    const toml::table* Table(const char* key) {
        const toml::node* node = Take(key);
        if (!node) return nullptr;
        if (!node->is_table()) Fail(key, "must be a table");
        return node->as_table();
    }

    const toml::array* Array(const char* key) {
        const toml::node* node = Take(key);
        if (!node) return nullptr;
        if (!node->is_array()) Fail(key, "must be an array");
        return node->as_array();
    }

    // Gives "http.threads" inside a table and plain "threads" at the root.
    std::string Where(const char* key) const { return _where.empty() ? key : _where + "." + key; }

    // Throws for any key nobody asked for.
    void Finish() const {
        // Call it after the last read: a key read later would be reported as unknown. Without this
        // call a misspelt setting would be ignored and its default used in silence.
        for (auto&& [key, value] : _table) {
            if (!_taken.contains(std::string(key.str()))) {
                throw ConfigError(Where(std::string(key.str()).c_str()) + ": unknown setting");
            }
        }
    }

    // Never returns, which lets callers use the node right after a failed type check without an
    // else.
    [[noreturn]] void Fail(const char* key, const std::string& problem) const {
        throw ConfigError(Where(key) + " " + problem);
    }

private:
    // Every lookup goes through here, so asking for a key is what makes it known. Recording an
    // absent key does no harm, since Finish walks the table and not this set.
    const toml::node* Take(const char* key) {
        _taken.insert(key);
        return _table.get(key);
    }

    const toml::table& _table;
    std::string _where;
    std::set<std::string> _taken;
};

// Opening is checked first so the message says why a file could not be read, which toml++ does not.
toml::table ParseFile(const std::filesystem::path& file, const std::string& role) {
    std::error_code error;
    // Tested apart because on Linux opening a folder for reading can succeed, and the failure
    // would come later with a less clear message.
    if (std::filesystem::is_directory(file, error)) {
        throw ConfigError("cannot open " + role + " " + file.string() + ": it is a folder");
    }
    std::ifstream probe(file);
    if (!probe) {
        // Saved at once, because building the message may change errno.
        const int code = errno;
        throw ConfigError("cannot open " + role + " " + file.string() + ": " + std::strerror(code));
    }
    probe.close();
    try {
        // Syntax errors leave as ConfigError with the line, so callers have a single exception
        // type to handle for a bad file.
        return toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        throw ConfigError(file.string() + ": " + std::string(e.description()) + " at line " +
                          std::to_string(e.source().begin.line));
    }
}

// A null array, meaning an absent key, keeps the defaults in `out`. A present one replaces them
// whole, so an empty array gives an empty list.
template <typename T>
void ReadIntegers(const toml::array* array, const std::string& where, std::vector<T>& out) {
    if (!array) return;
    out.clear();
    for (const toml::node& node : *array) {
        if (!node.is_integer()) throw ConfigError(where + " must hold integers");
        const std::int64_t value = node.as_integer()->get();
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
            throw ConfigError(where + " holds a value out of range");
        }
        out.push_back(static_cast<T>(value));
    }
}

// Prices, rewards and limits; what they must fit in the tables is checked when the service starts.
void ReadRules(Section& root, EconomyConfig& economy) {
    // Each table here is optional, and so is each key in it; what the file leaves out keeps the
    // value `economy` came with.
    if (const toml::table* prices = root.Table("prices")) {
        Section s(*prices, "prices");
        s.Read("upgrade_gold_per_level", economy.upgradeGoldPerLevel);
        s.Read("draw_diamonds", economy.drawDiamonds);
        s.Read("combine_gold", economy.combineGold);
        s.Read("inventory_limit", economy.inventoryLimit);
        s.Finish();
    }
    if (const toml::table* draw = root.Table("draw")) {
        Section s(*draw, "draw");
        // Read into a list of its own first, so a wrong count is refused before the fixed-size
        // weights are touched.
        std::vector<std::int32_t> weights;
        if (const toml::array* array = s.Array("weights")) {
            ReadIntegers(array, "draw.weights", weights);
            if (weights.size() != economy.drawWeights.size()) s.Fail("weights", "needs five numbers, D to S");
            std::copy(weights.begin(), weights.end(), economy.drawWeights.begin());
        }
        s.Finish();
    }
    if (const toml::table* stage = root.Table("stage")) {
        Section s(*stage, "stage");
        const char* names[] = {"rewards_easy", "rewards_normal", "rewards_hard"};
        for (int mode = 0; mode < 3; ++mode) {
            // The position in `names` is the index into stageRewards: rewards_easy fills 0 and
            // rewards_hard fills 2. Where gives messages such as "stage.rewards_easy must hold
            // integers".
            ReadIntegers(s.Array(names[mode]), s.Where(names[mode]), economy.stageRewards[mode]);
        }
        s.Finish();
    }
    if (const toml::table* ads = root.Table("ads")) {
        Section s(*ads, "ads");
        s.Read("per_day", economy.adsPerDay);
        s.Read("gold_min", economy.adGoldMin);
        s.Read("gold_per_level", economy.adGoldPerLevel);
        s.Read("tickets", economy.adTickets);
        s.Read("buff_seconds", economy.buffSeconds);
        s.Finish();
    }
    if (const toml::table* bonus = root.Table("bonus")) {
        Section s(*bonus, "bonus");
        s.Read("gold", economy.bonusGold);
        s.Read("diamond", economy.bonusDiamond);
        s.Read("infinityticket", economy.bonusTickets);
        s.Finish();
    }
    if (const toml::table* anticheat = root.Table("anticheat")) {
        Section s(*anticheat, "anticheat");
        s.Read("buff_clock_slack_seconds", economy.buffClockSlackSeconds);
        s.Finish();
    }
    if (const toml::table* op = root.Table("operator")) {
        Section s(*op, "operator");
        s.Read("add_item", economy.addItemEnabled);
        s.Finish();
    }
}

// Serves both a separate economy file and the inline [economy] table; `file` is just the prefix of
// its messages. Values are written as they are read, so after a throw `economy` may hold some of
// the new ones.
void ReadEconomy(const toml::table& table, EconomyConfig& economy, const std::string& file) {
    try {
        Section root(table, "");
        if (const toml::table* start = root.Table("start")) {
            Section s(*start, "start");
            s.Read("gold", economy.startGold);
            s.Read("diamond", economy.startDiamond);
            s.Read("infinityticket", economy.startTickets);
            s.Read("mode", economy.startMode);
            s.Read("stage", economy.startStage);
            s.Read("infinitystage", economy.startInfinityStage);
            if (const toml::array* items = s.Array("items")) {
                // A list in the file replaces the default items and is not added to them; items =
                // [] starts players with none.
                economy.startItems.clear();
                std::size_t index = 0;
                for (const toml::node& node : *items) {
                    const std::string where = "start.items[" + std::to_string(index++) + "]";
                    if (!node.is_table()) throw ConfigError(where + " must be a table");
                    // Each item is checked as a table of its own, so a stray key in the third one
                    // is reported under "start.items[2]".
                    Section item(*node.as_table(), where);
                    StartingItem starting;
                    item.Read("itemkey", starting.itemKey);
                    item.Read("grade", starting.grade);
                    item.Read("level", starting.level);
                    // Without "equip" none of the branches below applies and the item keeps the
                    // slot StartingItem starts with.
                    std::string equip;
                    item.Read("equip", equip);
                    if (equip == "weapon") {
                        starting.equip = EEquipSlot::Weapon;
                    } else if (equip == "armor") {
                        starting.equip = EEquipSlot::Armor;
                    } else if (!equip.empty()) {
                        item.Fail("equip", "must be \"weapon\" or \"armor\"");
                    }
                    if (starting.itemKey <= 0) item.Fail("itemkey", "must be a positive item key");
                    item.Finish();
                    economy.startItems.push_back(starting);
                }
            }
            s.Finish();
        }
        ReadRules(root, economy);
        root.Finish();
    } catch (const ConfigError& e) {
        throw ConfigError(file + ": " + e.what());
    }
    // From here on the checks look at the finished values, defaults included. They stand outside
    // the try, so they add the file name themselves.
    if (economy.startGold < 0 || economy.startDiamond < 0 || economy.startTickets < 0) {
        throw ConfigError(file + ": starting goods may not be negative");
    }
    if (economy.startMode < 1 || economy.startMode > 3)
        throw ConfigError(file + ": start.mode must be 1 to 3");
    int weapons = 0, armours = 0;
    for (const StartingItem& item : economy.startItems) {
        // The comparison counts as 1 or 0, so each sum is the number of items put in that slot.
        weapons += item.equip == EEquipSlot::Weapon;
        armours += item.equip == EEquipSlot::Armor;
    }
    if (weapons > 1 || armours > 1)
        throw ConfigError(file + ": at most one starting item per equipment slot");
}

// An absolute value stands as it is and a relative one starts at `base`: "/srv/conf" and
// "../tables" give "/srv/tables". The tidying works on the text alone and does not ask the disk
// whether the path exists.
std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& value) {
    std::filesystem::path path(value);
    return (path.is_absolute() ? path : base / path).lexically_normal();
}

} // namespace

// Settings the file does not name keep what `economy` held before.
void LoadEconomyConfig(const std::filesystem::path& file, EconomyConfig& economy) {
    ReadEconomy(ParseFile(file, "economy file"), economy, file.string());
}

// Takes the defaults by value and returns the changed copy, so a throw leaves the caller's own
// configuration as it was. The main file is read and checked in full before a separate economy
// file is opened.
ServerConfig LoadServerConfig(const std::filesystem::path& file, ServerConfig config) {
    const toml::table table = ParseFile(file, "configuration file");
    // Absolute, so the paths taken from the file stay right whatever the working folder and say in
    // messages where they were looked for.
    std::error_code error;
    // For "conf/server.toml" started in /srv this is "/srv/conf". If the working folder cannot be
    // found, the file's folder is used as given.
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (error) folder = file.parent_path();
    // Declared outside the try because the file it names is loaded after the block.
    std::string economyFile;
    try {
        Section root(table, "");
        root.Read("listen", config.listen);
        root.Read("database", config.database);
        root.Read("economy_file", economyFile);
        std::string tablesDir;
        root.Read("tables_dir", tablesDir);
        // Resolved only when given, so a default tablesDir is passed on unchanged and not tied to
        // the file's folder.
        if (!tablesDir.empty()) config.tablesDir = Resolve(folder, tablesDir).string();
        if (const toml::table* client = root.Table("client")) {
            Section s(*client, "client");
            s.Read("version", config.clientVersion);
            s.Finish();
        }
        if (const toml::table* auth = root.Table("auth")) {
            Section s(*auth, "auth");
            // Starts from the default, so an absent key writes the same lifetime back, provided
            // the default is whole hours: 7200 seconds become 2 and then 7200 again.
            std::int64_t hours = config.tokenLifetimeSeconds / 3600;
            s.Read("token_lifetime_hours", hours);
            // Checked before the multiplication, which therefore cannot overflow: 8760 hours are
            // 31536000 seconds.
            if (hours < 1 || hours > std::int64_t{24} * 365)
                s.Fail("token_lifetime_hours", "must be 1 to 8760");
            config.tokenLifetimeSeconds = hours * 3600;
            s.Read("dev_identity_provider", config.devIdentityProvider);
            s.Read("dev_identity_remote", config.devIdentityRemote);
            if (const toml::array* allow = s.Array("dev_identity_allow")) {
                // The file's list replaces the default one, and an empty list is accepted. Entries
                // must be non-empty strings; their form as addresses is not checked here.
                config.devIdentityAllow.clear();
                for (const toml::node& address : *allow) {
                    if (!address.is_string() || address.as_string()->get().empty())
                        s.Fail("dev_identity_allow", "must be a list of client addresses");
                    config.devIdentityAllow.push_back(address.as_string()->get());
                }
            }
            s.Read("dev_code_lifetime_seconds", config.devCodeLifetimeSeconds);
            s.Read("max_live_tokens", config.maxLiveTokens);
            // Tests the value in use, whether it came from the file or is the default.
            if (config.devCodeLifetimeSeconds < 1) s.Fail("dev_code_lifetime_seconds", "must be positive");
            s.Finish();
        }
        if (const toml::table* rules = root.Table("rules")) {
            Section s(*rules, "rules");
            s.Read("battle_time_check", config.battleTimeCheck);
            s.Finish();
        }
        if (const toml::table* http = root.Table("http")) {
            Section s(*http, "http");
            // All the settings are read first and checked afterwards, so the checks see the values
            // that will be used. They run only when the file has an [http] table.
            s.Read("io_threads", config.http.ioThreads);
            s.Read("threads", config.http.threads);
            s.Read("max_connections", config.http.maxConnections);
            s.Read("max_connections_per_address", config.http.maxConnectionsPerAddress);
            s.Read("max_queued_requests", config.http.maxQueuedRequests);
            s.Read("max_body_bytes", config.http.maxBodyBytes);
            s.Read("max_header_bytes", config.http.maxHeaderBytes);
            s.Read("max_header_count", config.http.maxHeaderCount);
            s.Read("max_attributes", config.http.maxAttributes);
            s.Read("keep_alive_max_count", config.http.keepAliveMaxCount);
            s.Read("keep_alive_timeout_seconds", config.http.keepAliveTimeoutSeconds);
            s.Read("header_timeout_seconds", config.http.headerTimeoutSeconds);
            s.Read("read_timeout_seconds", config.http.readTimeoutSeconds);
            s.Read("request_timeout_ms", config.http.requestTimeoutMs);
            s.Read("health_timeout_ms", config.http.healthTimeoutMs);
            s.Read("access_log", config.http.accessLog);
            s.Read("sign_ins_per_minute", config.http.signInsPerMinute);
            s.Read("requests_per_token_per_second", config.http.requestsPerTokenPerSecond);
            s.Read("trust_forwarded_for", config.http.trustForwardedFor);
            // Zero is let through here as "off", unlike the settings below, which need a positive
            // minimum.
            if (config.http.signInsPerMinute < 0) s.Fail("sign_ins_per_minute", "must be 0 (off) or more");
            if (config.http.requestsPerTokenPerSecond < 0)
                s.Fail("requests_per_token_per_second", "must be 0 (off) or more");
            if (config.http.threads < 1) s.Fail("threads", "must be at least 1");
            if (config.http.maxConnections < 1) s.Fail("max_connections", "must be at least 1");
            if (config.http.maxHeaderBytes < 1024) s.Fail("max_header_bytes", "must be at least 1024");
            if (config.http.maxHeaderCount < 8) s.Fail("max_header_count", "must be at least 8");
            // The first entry spells out std::pair so the list's type can be deduced, and the
            // other braces convert to it. The values are copies taken after the reads, used for
            // checking alone; a new timeout needs a line here as well as its Read.
            for (auto [key, value] :
                 {std::pair{"keep_alive_timeout_seconds", config.http.keepAliveTimeoutSeconds},
                  {"header_timeout_seconds", config.http.headerTimeoutSeconds},
                  {"read_timeout_seconds", config.http.readTimeoutSeconds},
                  {"request_timeout_ms", config.http.requestTimeoutMs},
                  {"health_timeout_ms", config.http.healthTimeoutMs}}) {
                if (value < 1) s.Fail(key, "must be positive");
            }
            if (config.http.maxBodyBytes < 256) s.Fail("max_body_bytes", "must be at least 256");
            s.Finish();
        }
        if (const toml::table* store = root.Table("store")) {
            Section s(*store, "store");
            s.Read("pool_size", config.store.poolSize);
            s.Read("sqlite_synchronous", config.store.sqliteSynchronous);
            s.Read("postgres_synchronous_commit", config.store.postgresSynchronousCommit);
            s.Read("postgres_cached_players", config.store.postgresCachedPlayers);
            s.Read("postgres_batch_size", config.store.postgresBatchSize);
            s.Read("postgres_batch_wait_us", config.store.postgresBatchWaitUs);
            s.Read("postgres_batches_in_flight", config.store.postgresBatchesInFlight);
            // Checked against the values in use, whichever database is chosen.
            if (config.store.postgresBatchSize < 1) s.Fail("postgres_batch_size", "must be at least 1");
            if (config.store.postgresBatchWaitUs < 0 || config.store.postgresBatchWaitUs > 100000)
                s.Fail("postgres_batch_wait_us", "must be from 0 to 100000");
            if (config.store.postgresBatchesInFlight < 1)
                s.Fail("postgres_batches_in_flight", "must be at least 1");
            s.Read("leaderboard_sync_ms", config.store.leaderboardSyncMs);
            s.Finish();
        }
        if (const toml::table* log = root.Table("log")) {
            Section s(*log, "log");
            s.Read("level", config.logLevel);
            s.Read("format", config.logFormat);
            // The match is exact, so "JSON" is refused. The level is taken over without a check
            // here.
            if (config.logFormat != "text" && config.logFormat != "json")
                s.Fail("format", "must be \"text\" or \"json\"");
            s.Finish();
        }
        if (const toml::table* web = root.Table("web")) {
            Section s(*web, "web");
            std::string webRoot;
            s.Read("root", webRoot);
            // Relative to the configuration file's folder, like tables_dir; an absent root keeps
            // the default.
            if (!webRoot.empty()) config.webRoot = Resolve(folder, webRoot).string();
            s.Finish();
        }
        if (const toml::table* metrics = root.Table("metrics")) {
            Section s(*metrics, "metrics");
            s.Read("listen", config.metricsListen);
            s.Finish();
        }
        if (const toml::table* economy = root.Table("economy")) {
            // Works wherever the two stand in the file, because economy_file was looked up by key
            // above, before this test.
            if (!economyFile.empty())
                throw ConfigError("give the economy inline or as economy_file, not both");
            ReadEconomy(*economy, config.economy, file.string() + " [economy]");
        }
        // Last, once every root key has been asked for; a new top-level setting must be read above
        // this line.
        root.Finish();
    } catch (const ConfigError& e) {
        throw ConfigError(file.string() + ": " + e.what());
    }
    // Outside the try so that the file name is put in front once. A mistake in the economy file
    // reads "server.toml: economy_file: economy.toml: ", followed by the problem.
    if (!economyFile.empty()) {
        try {
            LoadEconomyConfig(Resolve(folder, economyFile), config.economy);
        } catch (const ConfigError& e) {
            throw ConfigError(file.string() + ": economy_file: " + e.what());
        }
    }
    return config;
}

} // namespace GameServer
