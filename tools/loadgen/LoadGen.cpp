// floorbreaker-loadgen: N simulated players at a chosen concurrency against a floorbreaker-server on
// this machine. Each client signs its players in by device, loads them with "getItem", then sends a
// weighted stream of events, leaderboard reads and fresh sign-ins for a bounded time, and prints the
// rate and latency percentiles per kind of request. Each player sends the given events in turn, so a
// list like "equip weapon 4, equip weapon 2" changes the player's state on every request.
// --seed-ranked instead fills the leaderboard with new players through "clearinfinity". --idle and
// --slow-headers hold connections open beside the clients that cost the server without asking anything.
#include "ClientLoop.h"
#include "HeldConnections.h"
#include "LatencyLog.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// One kind of event to send. The JSON body is rendered once while parsing, so the timed run just
// copies it.
struct EventSpec {
    std::string key;
    json attrs = json::object();
    std::string body;
};

// "key" or "key:name=value,name=value".
EventSpec ParseEventSpec(const std::string& text) {
    // "equip:weapon=4" gives the key "equip", the attributes {"weapon":4} and the body
    // {"attrs":{"weapon":4},"key":"equip"}. A name given twice keeps its last value. A value that
    // is not a number makes stoll throw, which main reports with exit code 2.
    EventSpec event;
    const std::size_t colon = text.find(':');
    event.key = text.substr(0, colon);
    if (colon != std::string::npos) {
        std::string rest = text.substr(colon + 1);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string pair = rest.substr(0, comma);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            const std::size_t eq = pair.find('=');
            if (eq == std::string::npos)
                throw CLI::ValidationError("--event", "attribute without '=': " + pair);
            event.attrs[pair.substr(0, eq)] = std::stoll(pair.substr(eq + 1));
        }
    }
    event.body = json{{"key", event.key}, {"attrs", event.attrs}}.dump();
    return event;
}

// Load goes only to this machine.
bool IsLoopback(const std::string& host) {
    // rfind with position 0 can match at the very start only, so this is a prefix test on the
    // text; no name is looked up.
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

struct Options {
    std::string host = "127.0.0.1";
    int port = 8420;
    int clients = 8;
    int players = 0; // 0: 4 per client
    double duration = 10.0;
    std::vector<EventSpec> events;
    int weightEvent = 6, weightLeaderboard = 3, weightSignIn = 1;
    int serverPid = 0;
    int seedRanked = 0;
    bool requestIds = false;
    int threads = 8;
    std::string runId;
};

// The values index ClientResult::logs, so kKindCount must stay last to give the array its size.
enum EKind { kSetupSignIn, kSetupGetItem, kEvent, kLeaderboard, kSignIn, kSeedClear, kKindCount };

// The floor a seeded player first claims, spread over players; the battle check caps it.
std::int64_t SeedFloor(int index) {
    // 7919 shares no factor with 500, so 500 players in a row claim 500 different floors: index 0
    // claims 1, index 1 claims 420, index 2 claims 339. The product is taken in 64 bits because a
    // million players would overflow an int.
    return 1 + (static_cast<std::int64_t>(index) * 7919) % 500;
}

// Each client fills its own result, and main merges them after the threads have been joined, so
// the logs need no lock. Timed events are filed by key, which gives each key a report row of its
// own.
struct ClientResult {
    std::array<LatencyLog, kKindCount> logs;
    std::map<std::string, LatencyLog> perEvent;
};

class SimulatedClient {
public:
    SimulatedClient(const Options& options, int index, EventLoop& loop)
        : _options(options), _index(index), _random(index * 7919 + 1),
          _http(loop, options.host, options.port) {}

    ClientTask Setup(int playerCount) {
        for (int i = 0; i < playerCount; ++i) {
            auto start = Clock::now();
            AsyncClient::Reply reply = co_await _http.Request("POST", "/v1/auth/device", {}, SignInBody("p"));
            std::string token;
            // A failed sign-in leaves that player out and the setup goes on, so a client may end
            // up with fewer players than asked for. _tokens and _nextEvent grow together below
            // because Run uses one index for both.
            if (!TokenOf(Record(std::move(reply), start, _result.logs[kSetupSignIn]), token)) continue;
            _tokens.push_back(token);
            _nextEvent.push_back(0);
            start = Clock::now();
            reply = co_await _http.Request("POST", "/v1/event", token, R"({"key":"getItem","attrs":{}})");
            Record(std::move(reply), start, _result.logs[kSetupGetItem]);
        }
    }

    // New players, each ending a tower run on a floor its hero reaches: a claim the server's battle
    // check refuses is made again at half the floor, down to floor 1, where a new player's run starts.
    ClientTask Seed(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            auto start = Clock::now();
            AsyncClient::Reply reply =
                co_await _http.Request("POST", "/v1/auth/device", {}, SignInBody("seed"));
            std::string token;
            if (!TokenOf(Record(std::move(reply), start, _result.logs[kSetupSignIn]), token)) continue;
            for (std::int64_t floor = SeedFloor(i);; floor = (floor + 1) / 2) {
                const std::string body = json{{"key", "clearinfinity"}, {"attrs", {{"floor", floor}}}}.dump();
                LatencyLog attempt;
                start = Clock::now();
                reply = co_await _http.Request("POST", "/v1/event", token, body);
                const int status = reply.status;
                const bool accepted = Record(std::move(reply), start, attempt).has_value();
                if (accepted || status != 400 || floor == 1) { // anything but a refusal is final
                    _result.logs[kSeedClear].Merge(attempt);
                    break;
                }
            }
        }
    }

    ClientTask Run(Clock::time_point until) {
        if (_tokens.empty()) co_return;
        const int total = _options.weightEvent + _options.weightLeaderboard + _options.weightSignIn;
        while (Clock::now() < until) {
            const int pick = static_cast<int>(_random() % static_cast<unsigned>(total));
            const std::size_t player = _random() % _tokens.size();
            const std::string& token = _tokens[player];
            const auto start = Clock::now();
            if (pick < _options.weightEvent) {
                const EventSpec& event = _options.events[_nextEvent[player]++ % _options.events.size()];
                LatencyLog& log = _result.perEvent[event.key];
                std::string body = event.body;
                if (_options.requestIds) {
                    // As the game sends them: an id of its own for every event.
                    const std::string id = fmt::format("lg{}-{}-{}", _index, player, _nextEvent[player]);
                    body.insert(body.size() - 1, ",\"request_id\":\"" + id + "\"");
                }
                AsyncClient::Reply reply = co_await _http.Request("POST", "/v1/event", token, body);
                Record(std::move(reply), start, log);
            } else if (pick < _options.weightEvent + _options.weightLeaderboard) {
                AsyncClient::Reply reply =
                    co_await _http.Request("GET", "/v1/leaderboard/HIGH_SCORE?count=10", token, {});
                Record(std::move(reply), start, _result.logs[kLeaderboard]);
            } else {
                AsyncClient::Reply reply =
                    co_await _http.Request("POST", "/v1/auth/device", {}, SignInBody("p"));
                Record(std::move(reply), start, _result.logs[kSignIn]);
            }
        }
    }

    ClientResult& Result() { return _result; }

private:
    std::string SignInBody(const char* tag) {
        // Client 3's first player gets "loadgen-<runId>-p3-0". The run id, the client index and
        // the counter together make each call a device not used before, so these sign-ins measure
        // new accounts rather than returning ones.
        return json{{"device_id", fmt::format("loadgen-{}-{}{}-{}", _options.runId, tag, _index, _devices++)},
                    {"country", "KR"}}
            .dump();
    }

    static bool TokenOf(const std::optional<std::string>& reply, std::string& token) {
        if (!reply) return false;
        // With exceptions turned off, malformed JSON yields a discarded value, which fails the
        // is_object test below instead of throwing inside a coroutine.
        json parsed = json::parse(*reply, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("token") || !parsed["token"].is_string()) return false;
        token = parsed["token"].get<std::string>();
        return true;
    }

    // Times an answer into `log`; its body when it is a 200.
    static std::optional<std::string> Record(AsyncClient::Reply&& result, Clock::time_point start,
                                             LatencyLog& log) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (result.status != 200) {
            ++log.errors;
            return std::nullopt;
        }
        log.micros.push_back(static_cast<std::uint32_t>(std::min<long long>(micros, UINT32_MAX)));
        return std::move(result.body);
    }

    const Options& _options;
    int _index;
    std::mt19937 _random;
    AsyncClient _http;
    std::vector<std::string> _tokens;
    std::vector<std::size_t> _nextEvent; // per player: the next of the events to send
    std::uint64_t _devices = 0;
    ClientResult _result;
};

// Returns the text from the first digit on, so "VmRSS:   1234 kB" gives "1234 kB". A process that
// has ended or a field that is absent gives "?".
std::string ProcStatus(int pid, const char* field) {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            const std::size_t digits = line.find_first_of("0123456789");
            return digits == std::string::npos ? "?" : line.substr(digits);
        }
    }
    return "?";
}

// The log is not const because PercentileMs sorts it. Count and rate cover successful requests;
// the errors stand in their own column.
void PrintRow(const char* phase, const std::string& kind, LatencyLog& log, double seconds) {
    fmt::print("{:<6} {:<28} {:>9} {:>10.0f} {:>8.2f} {:>8.2f} {:>8.2f} {:>7}\n", phase, kind,
               log.micros.size(), seconds > 0 ? static_cast<double>(log.micros.size()) / seconds : 0.0,
               log.PercentileMs(0.50), log.PercentileMs(0.99), log.PercentileMs(0.999), log.errors);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"floorbreaker-loadgen: simulated players against a floorbreaker-server on this machine"};
    Options options;
    std::string target = "127.0.0.1:8420";
    std::vector<std::string> events;
    std::string mix = "event=6,leaderboard=3,signin=1";
    app.add_option("--target", target, "HOST:PORT of the server (loopback only)");
    app.add_option("--clients", options.clients, "concurrent clients, each on its own keep-alive connection")
        ->check(CLI::Range(1, 512));
    app.add_option("--threads", options.threads, "threads sharing the clients' connections (default 8)")
        ->check(CLI::Range(1, 512));
    app.add_option("--players", options.players, "players signed in before the run (default 4 per client)")
        ->check(CLI::Range(0, 1000000));
    app.add_option("--duration", options.duration, "seconds of the timed run")->check(CLI::Range(0.5, 600.0));
    app.add_option("--event", events,
                   "event to send, KEY or KEY:attr=value,...; repeatable (default getItem)");
    app.add_option("--mix", mix, "weights of the run: event=N,leaderboard=N,signin=N");
    app.add_option("--server-pid", options.serverPid, "report this process's memory (RSS) after the run");
    app.add_flag("--request-ids", options.requestIds, "give every event a request_id, as the game does");
    HeldConnections::Options held;
    app.add_option("--idle", held.idle, "connections held open and silent beside the clients")
        ->check(CLI::Range(0, 100000));
    app.add_option("--slow-headers", held.slowHeaders,
                   "connections whose request header grows by a line every --header-line-ms and never ends")
        ->check(CLI::Range(0, 100000));
    int headerLineMs = 2000;
    app.add_option("--header-line-ms", headerLineMs, "milliseconds between a slow header's lines")
        ->check(CLI::Range(10, 600000));
    app.add_option("--seed-ranked", options.seedRanked,
                   "only put this many new players on the leaderboard (\"clearinfinity\"), no timed run")
        ->check(CLI::Range(1, 1000000));
    CLI11_PARSE(app, argc, argv);

    try {
        const std::size_t colon = target.rfind(':');
        if (colon == std::string::npos) throw CLI::ValidationError("--target", "must be HOST:PORT");
        options.host = target.substr(0, colon);
        options.port = std::stoi(target.substr(colon + 1));
        if (!IsLoopback(options.host))
            throw CLI::ValidationError("--target", "load goes to loopback addresses only");
        if (events.empty()) events.push_back("getItem");
        for (const std::string& e : events)
            options.events.push_back(ParseEventSpec(e));
        for (std::string rest = mix; !rest.empty();) {
            const std::size_t comma = rest.find(',');
            const std::string pair = rest.substr(0, comma);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            const std::size_t eq = pair.find('=');
            const std::string name = pair.substr(0, eq);
            const int weight = eq == std::string::npos ? -1 : std::stoi(pair.substr(eq + 1));
            if (weight < 0) throw CLI::ValidationError("--mix", "weights are NAME=N with N >= 0");
            if (name == "event") {
                options.weightEvent = weight;
            } else if (name == "leaderboard") {
                options.weightLeaderboard = weight;
            } else if (name == "signin") {
                options.weightSignIn = weight;
            } else {
                throw CLI::ValidationError("--mix", "unknown kind " + name);
            }
        }
        if (options.weightEvent + options.weightLeaderboard + options.weightSignIn == 0) {
            throw CLI::ValidationError("--mix", "some weight must be positive");
        }
    } catch (const CLI::Error& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        fmt::print(stderr, "loadgen: {}\n", e.what());
        return 2;
    }
    if (options.players == 0) options.players = options.clients * 4;
    held.host = options.host;
    held.port = options.port;
    held.headerLineEvery = std::chrono::milliseconds(headerLineMs);
    if (held.idle + held.slowHeaders > 0) {
        // Every held connection is a descriptor here too.
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    std::unique_ptr<HeldConnections> holders;
    if (held.idle + held.slowHeaders > 0) {
        holders = std::make_unique<HeldConnections>(held);
        if (!holders->Start()) {
            fmt::print(stderr, "loadgen: only {} idle and {} slow connections could be opened\n",
                       holders->Idle().open, holders->Slow().open);
        }
    }
    options.runId = fmt::format("{:x}", std::chrono::system_clock::now().time_since_epoch().count());

    // Client i is served by loop i % threads, each loop on a thread of its own.
    const int threadCount = std::min(options.threads, options.clients);
    std::vector<std::unique_ptr<EventLoop>> loops;
    for (int t = 0; t < threadCount; ++t)
        loops.push_back(std::make_unique<EventLoop>());
    std::vector<std::unique_ptr<SimulatedClient>> clients;
    for (int i = 0; i < options.clients; ++i)
        clients.push_back(
            std::make_unique<SimulatedClient>(options, i, *loops[static_cast<std::size_t>(i % threadCount)]));

    auto runAll = [&](auto&& body) {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                std::vector<ClientTask> tasks;
                for (int i = t; i < options.clients; i += threadCount)
                    tasks.push_back(body(*clients[static_cast<std::size_t>(i)], i));
                loops[static_cast<std::size_t>(t)]->Run(tasks);
            });
        }
        for (auto& thread : threads)
            thread.join();
    };

    if (options.seedRanked > 0) {
        const auto seedStart = Clock::now();
        runAll([&](SimulatedClient& client, int i) {
            const int share = options.seedRanked / options.clients;
            const int extra = options.seedRanked % options.clients;
            return client.Seed(i * share + std::min(i, extra), share + (i < extra ? 1 : 0));
        });
        const double seconds = std::chrono::duration<double>(Clock::now() - seedStart).count();
        LatencyLog signIns, clears;
        for (auto& client : clients) {
            signIns.Merge(client->Result().logs[kSetupSignIn]);
            clears.Merge(client->Result().logs[kSeedClear]);
        }
        fmt::print("target {}:{}  clients {}  seeded {} ranked players in {:.1f} s\n", options.host,
                   options.port, options.clients, options.seedRanked, seconds);
        fmt::print("{:<6} {:<28} {:>9} {:>10} {:>8} {:>8} {:>8} {:>7}\n", "phase", "kind", "count", "req/s",
                   "p50 ms", "p99 ms", "p999 ms", "errors");
        PrintRow("seed", "auth/device (new)", signIns, seconds);
        PrintRow("seed", "event clearinfinity", clears, seconds);
        return signIns.errors + clears.errors == 0 ? 0 : 1;
    }

    const auto setupStart = Clock::now();
    runAll([&](SimulatedClient& client, int i) {
        return client.Setup(options.players / options.clients +
                            (i < options.players % options.clients ? 1 : 0));
    });
    const double setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();

    const auto runStart = Clock::now();
    const auto until = runStart + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.duration));
    runAll([&](SimulatedClient& client, int) { return client.Run(until); });
    const double runSeconds = std::chrono::duration<double>(Clock::now() - runStart).count();

    std::array<LatencyLog, kKindCount> logs;
    std::map<std::string, LatencyLog> perEvent;
    for (auto& client : clients) {
        for (int k = 0; k < kKindCount; ++k)
            logs[k].Merge(client->Result().logs[k]);
        for (auto& [key, log] : client->Result().perEvent)
            perEvent[key].Merge(log);
    }

    fmt::print("target {}:{}  clients {}  players {}  run {:.1f} s\n", options.host, options.port,
               options.clients, options.players, runSeconds);
    fmt::print("{:<6} {:<28} {:>9} {:>10} {:>8} {:>8} {:>8} {:>7}\n", "phase", "kind", "count", "req/s",
               "p50 ms", "p99 ms", "p999 ms", "errors");
    PrintRow("setup", "auth/device (new)", logs[kSetupSignIn], setupSeconds);
    PrintRow("setup", "event getItem", logs[kSetupGetItem], setupSeconds);
    LatencyLog total;
    for (auto& [key, log] : perEvent) {
        total.Merge(log);
        PrintRow("run", "event " + key, log, runSeconds);
    }
    total.Merge(logs[kLeaderboard]);
    total.Merge(logs[kSignIn]);
    PrintRow("run", "leaderboard HIGH_SCORE", logs[kLeaderboard], runSeconds);
    PrintRow("run", "auth/device (new)", logs[kSignIn], runSeconds);
    PrintRow("run", "all", total, runSeconds);
    if (holders) {
        const HeldConnections::Counts idle = holders->Idle(), slow = holders->Slow();
        fmt::print(
            "held   idle {} open ({} closed by the server and reopened, {} connects failed); slow headers {} "
            "open ({} cut by the server, {} connects failed)\n",
            idle.open, idle.reopened, idle.failed, slow.open, slow.reopened, slow.failed);
    }
    if (options.serverPid > 0) {
        fmt::print("server pid {}: VmRSS {} VmHWM {}\n", options.serverPid,
                   ProcStatus(options.serverPid, "VmRSS"), ProcStatus(options.serverPid, "VmHWM"));
    }
    std::uint64_t errors = total.errors + logs[kSetupSignIn].errors + logs[kSetupGetItem].errors;
    return errors == 0 ? 0 : 1;
}
