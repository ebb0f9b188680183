// floorbreaker-server: the game backend over HTTP.
#include "server/Backup.h"
#include "server/Config.h"
#include "server/ServerLog.h"
#include "server/Service.h"
#include "server/ServiceError.h"
#include "server/api/HttpApi.h"
#include "server/api/HttpServer.h"
#include "server/api/StaticSite.h"
#include "server/metrics/ServerMetrics.h"
#include "server/store/StoreFactory.h"
#include "tables/TableResources.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

namespace {

// Reads the command line and configuration, then either writes a backup and exits or runs the
// server until SIGINT or SIGTERM. Startup goes from settings to signals and limits, then binds the
// ports, opens the store, builds the service and API, and starts serving. Shutdown undoes this in
// an order that keeps each object alive while another still uses it. Exit codes are 0 for a clean
// stop or backup, 2 for a configuration error or an unsupported backup, and 1 for other failures
// to start.
struct ListenAddress {
    std::string host;
    int port = 0;
};

ListenAddress ParseListen(const std::string& text) {
    // Splits at the last colon, since an IPv6 host has colons of its own: "[::1]:8420" gives host
    // "[::1]" and port "8420". An empty host or port is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        throw GameServer::ConfigError("listen must be HOST:PORT, e.g. 127.0.0.1:8420");
    }
    ListenAddress address;
    address.host = text.substr(0, colon);
    // The brackets only separate an IPv6 address from the port, so "[::1]" is passed on as "::1".
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    try {
        std::size_t used = 0;
        address.port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops quietly at the first non-digit, so "84x" would be read as 84. Comparing the
        // characters used with the port's length (2 against 3) refuses it, and the throw lands in
        // the handler below with stoi's own errors.
        if (used != text.size() - colon - 1) throw std::invalid_argument("port");
    } catch (const std::exception&) {
        throw GameServer::ConfigError("listen port must be a number");
    }
    // Port 0 is allowed and asks for a free port. A negative number parses above and is refused
    // here.
    if (address.port < 0 || address.port > 65535)
        throw GameServer::ConfigError("listen port must be 0 to 65535");
    return address;
}

// Raises the open-file limit as far as the system allows; answers the limit now in force.
rlim_t RaiseOpenFileLimit() {
    rlimit limit{};
    // When the limit can't be read, a common default is assumed, so the caller still has a number
    // to size the connection limit from.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // The new limit is reported only if the system took it; otherwise the old one stands.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

// `backup DEST`: a consistent copy of the SQLite store, safe while the server runs.
int RunBackup(const GameServer::ServerConfig& config, const std::string& destination) {
    if (config.database.rfind("sqlite:", 0) != 0) {
        std::fprintf(stderr, "floorbreaker-server: backup copies SQLite stores; for PostgreSQL use pg_dump "
                             "(see the README)\n");
        return 2;
    }
    // Drops the 7 characters of "sqlite:", so "sqlite:floorbreaker.db" names the file
    // floorbreaker.db.
    const GameServer::BackupResult result = GameServer::BackupSqlite(config.database.substr(7), destination);
    spdlog::info("event=backup_done file={} pages={} bytes={}", result.file.string(), result.pages,
                 result.bytes);
    std::printf("backup written to %s (%lld bytes)\n", result.file.string().c_str(),
                static_cast<long long>(result.bytes));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"floorbreaker-server: the Floorbreaker game backend (sign-in, player state, events, "
                 "leaderboard) over HTTP"};
    std::string listen, database, configFile, logLevel, logFormat, metricsListen, tablesDir, backupFile,
        webRoot;
    bool noBattleTimeCheck = false;
    app.add_option("--listen", listen,
                   "HOST:PORT to listen on (default 127.0.0.1:8420; port 0 picks a free one)");
    app.add_option("--db", database,
                   "store: sqlite:PATH or postgresql://USER@HOST:PORT/DB (default sqlite:floorbreaker.db). "
                   "Never a password here, the process list shows it: give it in the configuration file's "
                   "database, or in the environment as FB_DATABASE_PASSWORD (or PGPASSWORD)");
    app.add_option("--config", configFile,
                   "TOML configuration file (every setting is described in share/floorbreaker/server/"
                   "floorbreaker-server.toml of the install, assets/server/ of the source)")
        ->check(CLI::ExistingFile);
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error (overrides the configuration)");
    app.add_option("--log-format", logFormat, "text (key=value) or json (overrides the configuration)");
    app.add_option("--metrics-listen", metricsListen,
                   "HOST:PORT for GET /metrics (default 127.0.0.1:9420; \"\" turns it off)");
    app.add_option("--tables", tablesDir, "folder of the balance tables (default: the installed ones)")
        ->check(CLI::ExistingDirectory);
    app.add_option(
           "--web-root", webRoot,
           "folder of the browser game (scripts/web builds build/web/site), served at / beside the API "
           "(default: none)")
        ->check(CLI::ExistingDirectory);
    CLI::App* backup =
        app.add_subcommand("backup", "write a consistent copy of the SQLite store to DEST while "
                                     "the server may run, then exit");
    backup->add_option("DEST", backupFile, "the new backup file")->required();
    backup->fallthrough(); // --config and --db may follow the subcommand too
    app.add_flag("--no-battle-time-check", noBattleTimeCheck,
                 "accept clears sooner than their floors could be fought (test servers played by bots on a "
                 "virtual clock)");
    // Returns from main here on a bad option and also after --help, so nothing below runs in those
    // cases.
    CLI11_PARSE(app, argc, argv);

    // A first text setup, so that an error while loading the configuration can be logged. It is
    // set again once the chosen format is known.
    GameServer::ConfigureServerLog(GameServer::ELogFormat::Text);

    try {
        GameServer::ServerConfig config;
        // The loaded file replaces the whole config, so it must come before the overrides below.
        // The resulting order is built-in defaults, then the file, then the command line.
        if (!configFile.empty()) config = GameServer::LoadServerConfig(configFile);
        if (!logFormat.empty()) config.logFormat = logFormat;
        GameServer::ConfigureServerLog(GameServer::ParseLogFormat(config.logFormat));
        if (!listen.empty()) config.listen = listen;
        // Asks whether the option was given, not whether it is empty, because an empty value is
        // the way to turn metrics off.
        if (app.count("--metrics-listen")) config.metricsListen = metricsListen;
        if (!tablesDir.empty()) config.tablesDir = tablesDir;
        if (!webRoot.empty()) config.webRoot = webRoot;
        if (!database.empty()) {
            // Checked on the command-line value alone: a password in the configuration file's
            // database setting is accepted.
            if (GameServer::AddressHoldsPassword(database)) {
                throw GameServer::ConfigError(GameServer::kPasswordOnCommandLine);
            }
            config.database = database;
        }
        // The flag can only switch the check off; without it the configured value stays.
        if (noBattleTimeCheck) config.battleTimeCheck = false;
        GameServer::UseDatabasePasswordFromEnvironment();
        if (!logLevel.empty()) config.logLevel = logLevel;
        const spdlog::level::level_enum level = spdlog::level::from_str(config.logLevel);
        // spdlog answers "off" for a name it doesn't know, so a typo such as "inof" would silence
        // the log. Only the literal "off" may give that level.
        if (level == spdlog::level::off && config.logLevel != "off") {
            throw GameServer::ConfigError("log level must be trace, debug, info, warn, error or off");
        }
        spdlog::set_level(level);
        // Branches off after the settings are merged, so --config and --db choose the store to
        // copy, but before the listen addresses are parsed or a port is bound, which a running
        // server may hold.
        if (*backup) return RunBackup(config, backupFile);
        const ListenAddress address = ParseListen(config.listen);
        // No value means no metrics listener at all.
        std::optional<ListenAddress> metricsAddress =
            config.metricsListen.empty() ? std::nullopt : std::optional(ParseListen(config.metricsListen));
        // A server on a port picked for it (tests, scripts) picks its metrics port too, unless one was
        // chosen, so several can run side by side; the log line event=metrics_listening names the port.
        if (address.port == 0 && metricsAddress &&
            config.metricsListen == GameServer::ServerConfig{}.metricsListen)
            metricsAddress->port = 0;

        // Signals are taken by this thread once serving, so no handler runs inside a worker.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // Threads inherit the signal mask of the thread that creates them, so this must come
        // before the server and service start any. Otherwise a signal could reach a worker with
        // its default action and end the process without the orderly stop. A signal that arrives
        // during startup stays pending until sigwait takes it.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        // Each connection is a descriptor; keep some for the store, logs and the listener.
        const rlim_t files = RaiseOpenFileLimit();
        constexpr rlim_t kReservedFiles = 128;
        // With 1024 files this allows 1024 - 128 = 896 connections. At 256 or fewer the reserve
        // would take half or more of the limit, so a fixed 64 is used.
        const std::size_t fit =
            files > kReservedFiles * 2 ? static_cast<std::size_t>(files - kReservedFiles) : 64;
        // Only ever lowers the configured number; a smaller setting is kept.
        if (config.http.maxConnections > fit) config.http.maxConnections = fit;

        std::shared_ptr<const GameServer::StaticSite> site;
        if (!config.webRoot.empty()) {
            try {
                // Loaded before any port is bound or the store opened. A failure is turned into a
                // ConfigError, so a bad folder ends with exit code 2 like other wrong settings.
                site = std::make_shared<GameServer::StaticSite>(config.webRoot);
            } catch (const std::runtime_error& e) {
                throw GameServer::ConfigError(e.what());
            }
        }

        // Bound before the store opens, so a busy port fails at once and creates no database file.
        GameServer::ServerMetrics metrics;
        GameServer::HttpServer server(GameServer::ServerOptionsFor(config.http, metrics.Observer()));
        std::unique_ptr<GameServer::Service> service;
        std::unique_ptr<GameServer::HttpApi> api;
        int port = 0;
        // Tracks which address is being bound, so the error log names the one that failed.
        std::string binding = config.listen;
        try {
            // The handler captures the api pointer itself by reference, because the API is made
            // only later. It is still null here, so the server must not start handling requests
            // until api is set. The returned port is the one really bound, which matters when port
            // 0 was asked for.
            port = server.Listen(
                address.host, address.port,
                [&api](GameServer::HttpRequest request, const GameServer::Responder& responder) {
                    api->Handle(std::move(request), responder);
                });
            if (metricsAddress) {
                binding = config.metricsListen;
                const int metricsPort =
                    server.Listen(metricsAddress->host, metricsAddress->port, metrics.Handler());
                spdlog::info("event=metrics_listening host={} port={}", metricsAddress->host, metricsPort);
            }
        } catch (const GameServer::HttpBindError& e) {
            spdlog::error("event=listen_failed listen={} reason=\"{}\"", binding, e.what());
            std::fprintf(stderr, "floorbreaker-server: %s\n", e.what());
            return 1;
        }

        // Named in full, so a moved or installed server shows which tables it serves.
        if (config.tablesDir.empty()) config.tablesDir = Varnel::TableResources::DefaultRoot().string();
        spdlog::info("event=starting store={} listen={} tables={}",
                     GameServer::RedactedAddress(config.database), config.listen, config.tablesDir);
        // The opened store goes through metrics.TimeStore first, and the service works with what
        // that returns.
        service = std::make_unique<GameServer::Service>(
            config, metrics.TimeStore(GameServer::OpenStore(config.database, config.store)));
        metrics.Attach(*service);
        if (service->DevIdentity()) {
            spdlog::warn(
                "event=dev_identity_on reason=\"the development identity provider signs anyone in to "
                "any linked account; {}\"",
                config.devIdentityRemote ? "it serves every client (auth.dev_identity_remote)"
                                         : "it serves loopback clients only");
        }
        if (!config.battleTimeCheck) spdlog::warn("event=battle_time_check_off");
        api = std::make_unique<GameServer::HttpApi>(*service, config.http);
        if (site) {
            api->ServeSite(site);
            spdlog::info("event=serving_site root={}", site->Root().string());
        }
        // Comes after api is set and the site is attached, since the handler bound above uses api
        // without a null check.
        server.Start();
        spdlog::info(
            "event=listening host={} port={} io_threads={} workers={} max_connections={} open_files={}",
            address.host, port, server.Options().ioThreads, config.http.threads, config.http.maxConnections,
            static_cast<unsigned long long>(files));
        std::printf("listening on %s:%d\n", address.host.c_str(), port);
        // Output to a pipe is buffered in blocks, so without the flush a script waiting for this
        // line might not see it while the process sits in sigwait.
        std::fflush(stdout);

        int received = 0;
        // Blocks the main thread until one of the two blocked signals arrives; the server's own
        // threads do the work meanwhile.
        sigwait(&signals, &received);
        spdlog::info("event=stopping signal={}", received);
        // The order matters. The server stops first because its handler uses api; api goes before
        // the service it refers to; and metrics lets go of the service before it is destroyed.
        server.Stop();
        api.reset();
        metrics.Detach();
        service.reset();
        spdlog::info("event=stopped");
        return 0;
    } catch (const GameServer::ConfigError& e) {
        // Handlers are tried from top to bottom, so the specific types must stay above
        // std::exception, which would otherwise also take those derived from it.
        spdlog::error("event=config_error reason=\"{}\"", e.what());
        return 2;
    } catch (const GameServer::ServiceError& e) {
        spdlog::error("event=start_failed code={} reason=\"{}\"", e.Code(), e.what());
        return 1;
    } catch (const std::exception& e) {
        spdlog::error("event=start_failed reason=\"{}\"", e.what());
        return 1;
    }
}
