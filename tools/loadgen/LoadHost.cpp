// floorbreaker-loadhost: floorbreaker-server for load measurements only. It adds the event
// "loadwrite" (one gold more, with its ledger entry: the write every real event makes) so the write
// path can be measured before the game's own write events exist. Never deploy it.
#include "server/Service.h"
#include "server/api/HttpApi.h"
#include "server/store/StoreFactory.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <thread>
#include <unistd.h>

// Serves the game's HTTP API on a loopback address with two extra rules for load tests, one adding
// gold and one recording a best floor. Options fill a ServerConfig, a Service is built over the
// opened store, and ranked players are seeded through the second rule before the port is bound.
// The main thread then handles serving while another waits for SIGINT or SIGTERM and stops the
// server.
int main(int argc, char** argv) {
    CLI::App app{"floorbreaker-loadhost: floorbreaker-server plus the load-test event \"loadwrite\""};
    std::string listen = "127.0.0.1:8420", database = "sqlite:loadhost.db";
    std::size_t threads = 64, pool = 0;
    bool asyncCommit = false;
    int ranked = 0;
    std::size_t cachedPlayers = 10000;
    app.add_option("--listen", listen, "HOST:PORT (loopback)");
    app.add_option("--db", database, "sqlite:PATH or postgresql://...");
    app.add_option("--threads", threads, "HTTP worker threads");
    app.add_option("--pool", pool, "store connections (0: the store's default)");
    app.add_flag("--postgres-async-commit", asyncCommit, "synchronous_commit = off on PostgreSQL");
    app.add_option("--postgres-cached-players", cachedPlayers, "player states kept per node (0: none)");
    app.add_option("--ranked", ranked, "players put on the leaderboard before serving")
        ->check(CLI::Range(0, 1000000));
    CLI11_PARSE(app, argc, argv);

    // Splitting at the last colon keeps an IPv6 host whole: "::1:8420" gives host "::1" and port
    // 8420.
    const std::size_t colon = listen.rfind(':');
    const std::string host = listen.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
        std::fprintf(stderr, "loadhost listens on loopback only\n");
        return 2;
    }
    // Blocked before the service and server exist, because new threads inherit this mask. An
    // unblocked thread could take the signal and end the process before sigwait sees it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    GameServer::ServerConfig config;
    config.http.threads = threads;
    config.store.poolSize = pool;
    config.store.postgresSynchronousCommit = !asyncCommit;
    config.store.postgresCachedPlayers = cachedPlayers;
    GameServer::Service service(config, GameServer::OpenStore(database, config.store));
    service.Rules().Add({"loadwrite", {}, false, [](GameServer::RuleContext& ctx) {
                             ctx.state.record.gold += 1;
                             // The reply carries the new total, not the gain: 41 gold before the
                             // event returns a count of 42.
                             ctx.reply["GOODS"] = nlohmann::json::array({nlohmann::json{
                                 {"itemkey", GameServer::kGoldItemKey}, {"count", ctx.state.record.gold}}});
                         }});
    service.Rules().Add({"loadscore",
                         {{"floor", GameServer::EAttributeType::Int, 1}},
                         false,
                         [](GameServer::RuleContext& ctx) {
                             const auto floor = static_cast<std::int32_t>(ctx.Attr("floor"));
                             // Only a strictly higher floor replaces the best, so repeating floor
                             // 420 keeps the time it was first reached.
                             if (floor > ctx.state.best.floor) ctx.state.best = {floor, ctx.nowMs};
                         }});
    // Seeded with the process id, so runs against one database add new players instead of failing.
    for (int i = 0; i < ranked; ++i) {
        // The token from DeviceAuth identifies the player to Event, so these two calls must stay
        // in this order.
        const auto auth =
            service.DeviceAuth({"ranked-" + std::to_string(getpid()) + "-" + std::to_string(i), "KR"});
        service.Event(auth.token, {"loadscore", {{"floor", 1 + (i * 7919) % 500}}});
    }

    httplib::Server server;
    GameServer::InstallHttpApi(server, service, config.http);
    const int port = GameServer::BindHttpServer(server, host, std::stoi(listen.substr(colon + 1)));
    if (port < 0) return 1;
    std::printf("listening on %s:%d\n", host.c_str(), port);
    // Stdout is usually fully buffered when piped, so a script waiting for this line needs the
    // flush.
    std::fflush(stdout);
    std::thread stopper([&] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    server.listen_after_bind();
    // If serving ended without a signal, the stopper is still in sigwait and join would hang. This
    // wakes it; SIGTERM is blocked there, so it does not kill the process.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
