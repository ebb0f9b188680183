// The server's configuration: built-in defaults, a TOML file over them, and the command line over
// that. Economy values (what a new account starts with, prices, rewards and limits) may live in a file
// of their own, assets/server/economy.toml.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace GameServer {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class EEquipSlot { None, Weapon, Armor };

struct StartingItem {
    std::int32_t itemKey = 0;
    std::int32_t grade = 0;
    std::int32_t level = 0;
    EEquipSlot equip = EEquipSlot::None;

    bool operator==(const StartingItem&) const = default;
};

struct EconomyConfig {
    // A new account's goods and progress.
    std::int64_t startGold = 1000;
    std::int32_t startDiamond = 100;
    std::int32_t startTickets = 5;
    std::int32_t startMode = 1;
    std::int32_t startStage = 0;
    std::int32_t startInfinityStage = 1;
    // Items after the hero (key 11), in inventory order: the starter weapon and armour, equipped, and
    // two identical weapons for the tutorial's first combine.
    std::vector<StartingItem> startItems{
        {21, 0, 0, EEquipSlot::Weapon},
        {28, 0, 0, EEquipSlot::Armor},
        {21, 0, 0, EEquipSlot::None},
        {21, 0, 0, EEquipSlot::None},
    };

    // Prices. A stat upgrade costs the current level times upgradeGoldPerLevel (level 0 is free); a
    // draw drawDiamonds. The client checks the same numbers before it sends, so a change needs its too.
    std::int64_t upgradeGoldPerLevel = 1000;
    std::int32_t drawDiamonds = 80;
    // Combining two items of owned level L costs combineGold x (L + 1); the starting gold must pay for
    // the tutorial's first combine.
    std::int64_t combineGold = 500;
    // Owned equipment at which draws and item grants stop, and stage rewards are cut short.
    std::int32_t inventoryLimit = 20;
    // Chances of the rarities D, C, B, A, S in a draw, relative to their sum.
    std::array<std::int32_t, 5> drawWeights{50, 30, 14, 5, 1};
    // The items a full stage clear draws from, by mode (Easy, Normal, Hard): what the stage popup
    // previews.
    std::array<std::vector<std::int32_t>, 3> stageRewards{{{21, 22, 28, 29}, {23, 24, 30, 31}, {25, 32}}};
    // Rewarded advertisements: gold max(adGoldMin, adGoldPerLevel x max(atk, hp)) and adTickets, both
    // of which the client shows or adds from the same numbers; buffs last buffSeconds; a player may
    // claim adsPerDay of them per UTC day, all kinds together.
    std::int64_t adGoldMin = 800;
    std::int64_t adGoldPerLevel = 200;
    std::int32_t adTickets = 10;
    std::int64_t buffSeconds = 1800;
    std::int32_t adsPerDay = 20;
    // A bonus item tapped in a stage battle pays one of these, once per battle.
    std::int64_t bonusGold = 200;
    std::int32_t bonusDiamond = 5;
    std::int32_t bonusTickets = 1;
    // How far a device's clock may run behind ours: a buff counts for a battle that began up to this
    // long after the buff ended by our clock.
    std::int64_t buffClockSlackSeconds = 600;
    // "addItem" grants items only when this is on: it is for operators' testing, never for players.
    bool addItemEnabled = false;

    bool operator==(const EconomyConfig&) const = default;
};

struct HttpConfig {
    std::size_t ioThreads = 0; // serve every connection; idle ones cost no thread. 0: one per core
    std::size_t threads = 64;  // workers for the requests that reach the store
    std::size_t maxConnections = 20000;
    // Connections one client address may hold (behind a trusted proxy: the forwarded address), so one
    // address cannot take them all. 0: no cap.
    std::size_t maxConnectionsPerAddress = 1000;
    std::size_t maxQueuedRequests = 20000; // waiting for a worker; more are answered 503 server_busy
    std::size_t maxBodyBytes = std::size_t{16} * 1024;
    std::size_t maxHeaderBytes = std::size_t{8} * 1024;
    std::size_t maxHeaderCount = 64;
    std::size_t maxAttributes = 16;
    std::size_t keepAliveMaxCount = 100000;
    std::int64_t keepAliveTimeoutSeconds = 30; // idle between requests
    std::int64_t headerTimeoutSeconds = 10;    // from a request's first byte to the end of its header
    std::int64_t readTimeoutSeconds = 10;      // the body, and writing the answer
    std::int64_t requestTimeoutMs = 10000;     // a request the store has not answered by then gets a 503
    std::int64_t healthTimeoutMs = 2000;       // /v1/health answers 503 by then whatever the store does
    bool accessLog = false;                    // one info line per request
    // Rate limits, answered 429 with Retry-After; 0 turns one off. Sign-ins count per client address,
    // everything else per bearer token.
    std::int64_t signInsPerMinute = 60;
    std::int64_t requestsPerTokenPerSecond = 50;
    // Behind a proxy on this machine: take the client's address from X-Forwarded-For (its last entry)
    // when the peer is loopback.
    bool trustForwardedFor = false;
};

struct StoreConfig {
    std::size_t poolSize = 0; // 0: 8 for SQLite, 32 for PostgreSQL
    std::string sqliteSynchronous = "NORMAL";
    bool postgresSynchronousCommit = true;
    std::size_t postgresCachedPlayers = 10000; // states a node keeps to start writes from; 0: none
    // Group commit of player writes: at most this many in one transaction (1: each commits alone), a
    // batch started while others run waits this long for more, and this many batches run at a time.
    std::size_t postgresBatchSize = 64;
    std::int64_t postgresBatchWaitUs = 200;
    std::size_t postgresBatchesInFlight = 8;
    std::int64_t leaderboardSyncMs = 1000; // how stale another node's scores may be, on PostgreSQL
};

struct ServerConfig {
    std::string listen = "127.0.0.1:8420";
    std::string database = "sqlite:floorbreaker.db";
    std::string clientVersion = "1.1";
    std::int64_t tokenLifetimeSeconds = std::int64_t{7} * 24 * 3600;
    // Live tokens an account may hold; a sign-in beyond revokes the oldest. 0: no cap.
    std::size_t maxLiveTokens = 10;
    bool devIdentityProvider = false;
    // The development provider serves loopback clients only unless this is on too.
    bool devIdentityRemote = false;
    // Client addresses the development provider serves instead of loopback ones. Behind a proxy
    // (http.trustForwardedFor) every request comes from loopback, so there it must be given.
    std::vector<std::string> devIdentityAllow;
    // Refuse clears that come sooner than their floors could be fought (server clock).
    bool battleTimeCheck = true;
    std::int64_t devCodeLifetimeSeconds = 300;
    std::string tablesDir; // the CSV tables; empty: none loaded
    std::string logLevel = "info";
    std::string logFormat = "text"; // or "json": one object a line
    // Where /metrics is served (Prometheus text); empty: not at all. Apart from the API by default, so
    // it need not be reachable from where the players are.
    std::string metricsListen = "127.0.0.1:9420";
    // The browser game's folder (scripts/web's build/web/site), served at / beside the API; empty: none.
    std::string webRoot;
    HttpConfig http;
    StoreConfig store;
    EconomyConfig economy;
};

// Reads a server configuration file over `base`. Relative paths in it (economy_file, tables_dir) are
// taken from the file's folder. Unknown keys and wrong types are errors, so a typo never goes unseen.
ServerConfig LoadServerConfig(const std::filesystem::path& file, ServerConfig base = {});
// Reads an economy file over `economy`.
void LoadEconomyConfig(const std::filesystem::path& file, EconomyConfig& economy);

} // namespace GameServer
