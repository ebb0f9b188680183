// floorbreaker-server: the game backend over HTTP.
#include "server/Config.h"
#include "server/Service.h"
#include "server/ServiceError.h"
#include "server/api/HttpApi.h"
#include "server/store/StoreFactory.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <thread>

namespace {

struct ListenAddress {
    std::string host;
    int port = 0;
};

ListenAddress ParseListen(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        throw GameServer::ConfigError("listen must be HOST:PORT, e.g. 127.0.0.1:8420");
    }
    ListenAddress address;
    address.host = text.substr(0, colon);
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    try {
        std::size_t used = 0;
        address.port = std::stoi(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1) throw std::invalid_argument("port");
    } catch (const std::exception&) {
        throw GameServer::ConfigError("listen port must be a number");
    }
    if (address.port < 0 || address.port > 65535)
        throw GameServer::ConfigError("listen port must be 0 to 65535");
    return address;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"floorbreaker-server: the Floorbreaker game backend (sign-in, player state, events, "
                 "leaderboard) over HTTP"};
    std::string listen, database, configFile, logLevel;
    app.add_option("--listen", listen,
                   "HOST:PORT to listen on (default 127.0.0.1:8420; port 0 picks a free one)");
    app.add_option("--db", database,
                   "store: sqlite:PATH or postgresql://... (default sqlite:floorbreaker.db)");
    app.add_option("--config", configFile,
                   "TOML configuration file (see assets/server/floorbreaker-server.toml)")
        ->check(CLI::ExistingFile);
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error (overrides the configuration)");
    CLI11_PARSE(app, argc, argv);

    auto logger = spdlog::stderr_logger_mt("floorbreaker-server");
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%e%z level=%l %v");

    try {
        GameServer::ServerConfig config;
        if (!configFile.empty()) config = GameServer::LoadServerConfig(configFile);
        if (!listen.empty()) config.listen = listen;
        if (!database.empty()) config.database = database;
        if (!logLevel.empty()) config.logLevel = logLevel;
        const spdlog::level::level_enum level = spdlog::level::from_str(config.logLevel);
        if (level == spdlog::level::off && config.logLevel != "off") {
            throw GameServer::ConfigError("log level must be trace, debug, info, warn, error or off");
        }
        spdlog::set_level(level);
        const ListenAddress address = ParseListen(config.listen);

        // Signals are taken by one thread that stops the server, so no handler runs inside a worker.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        spdlog::info("event=starting store={} listen={}", GameServer::RedactedAddress(config.database),
                     config.listen);
        GameServer::Service service(config, GameServer::OpenStore(config.database, config.store));

        httplib::Server server;
        GameServer::InstallHttpApi(server, service, config.http);
        const int port = GameServer::BindHttpServer(server, address.host, address.port);
        if (port < 0) {
            spdlog::error("event=listen_failed listen={}", config.listen);
            return 1;
        }
        spdlog::info("event=listening host={} port={} threads={}", address.host, port, config.http.threads);
        std::printf("listening on %s:%d\n", address.host.c_str(), port);
        std::fflush(stdout);

        std::thread stopper([&] {
            int received = 0;
            sigwait(&signals, &received);
            spdlog::info("event=stopping signal={}", received);
            server.stop();
        });
        const bool ok = server.listen_after_bind();
        if (!ok && server.is_running()) spdlog::error("event=listen_failed");
        // Wake the stopper if the server ended on its own.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        spdlog::info("event=stopped");
        return 0;
    } catch (const GameServer::ConfigError& e) {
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
