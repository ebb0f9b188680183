// floorbreaker-admin: an operator's hand on the store, for what the game never does by itself. It opens the
// database the server uses (the same address or configuration file) and works beside a running server.
#include "AdminOps.h"
#include "server/Config.h"
#include "server/ServiceError.h"
#include "server/store/StoreFactory.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

// Runs one operator command against the game server's store. main parses exactly one subcommand,
// settles the database address from --db or the configuration file, opens and migrates the store,
// then hands the work to the Admin functions or to the store itself and prints the outcome. The
// subcommands write into shared variables, which works because one run carries out a single
// subcommand. The exit code is the result for scripts: 0 for done, 1 for a refused or failed
// operation or an audit with findings, 2 for a database setting that is absent or rejected.
constexpr std::int64_t kMaxAmount = 1'000'000'000'000; // a typo's worth of zeros is refused, not granted

// Wall-clock milliseconds since the epoch, not a steady clock, because the value is stored and has
// to stay comparable with times from other runs and processes.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    using namespace GameServer;
    CLI::App app{"floorbreaker-admin: show and audit players, grant or take goods, suspend and restore "
                 "accounts, revoke tokens, take players off the leaderboard. Works on the server's store "
                 "directly, while the server runs; changes reach a running server within seconds."};
    app.require_subcommand(1);
    std::string database, configFile;
    app.add_option("--db", database,
                   "store: sqlite:PATH or postgresql://USER@HOST/DB; never a password here (the process list "
                   "shows it): FB_DATABASE_PASSWORD in the environment, or --config");
    app.add_option("--config", configFile, "the server's configuration file, for its database")
        ->check(CLI::ExistingFile);

    AccountId account = 0;
    std::size_t ledgerRows = 20;
    Admin::GoodsChange goods;
    std::string reason;

    auto* show = app.add_subcommand("show", "a player's record, items, suspension and recent ledger");
    show->add_option("ACCOUNT", account, "account id")->required();
    show->add_option("--ledger", ledgerRows, "ledger rows to show (default 20)");
    auto* audit = app.add_subcommand(
        "audit", "check every player's ledger against the goods held; exit 1 on a mismatch");
    auto* grant = app.add_subcommand("grant", "add goods, with a reason written to the ledger");
    auto* take = app.add_subcommand("take", "take goods away, with a reason written to the ledger");
    // Amounts are limited to 0 up to kMaxAmount for both commands, so the sign comes from the
    // command alone: "grant --gold -5" is refused at parsing instead of acting as a take.
    for (CLI::App* change : {grant, take}) {
        change->add_option("ACCOUNT", account, "account id")->required();
        change->add_option("--gold", goods.gold)->check(CLI::Range(std::int64_t{0}, kMaxAmount));
        change->add_option("--diamond", goods.diamond)->check(CLI::Range(std::int64_t{0}, kMaxAmount));
        change->add_option("--tickets", goods.tickets, "infinity tickets")
            ->check(CLI::Range(std::int64_t{0}, kMaxAmount));
        change->add_option("--reason", reason, "why (kept in the ledger)")->required();
    }
    auto* suspend =
        app.add_subcommand("suspend", "refuse the account's sign-in and events; revokes its tokens");
    suspend->add_option("ACCOUNT", account, "account id")->required();
    suspend->add_option("--reason", reason, "why (kept with the suspension)")->required();
    auto* restore = app.add_subcommand("restore", "lift a suspension");
    restore->add_option("ACCOUNT", account, "account id")->required();
    auto* revoke = app.add_subcommand("revoke", "revoke every token of the account (it signs in again)");
    revoke->add_option("ACCOUNT", account, "account id")->required();
    auto* unrank = app.add_subcommand("unrank", "take the player off the leaderboard (best floor 0)");
    unrank->add_option("ACCOUNT", account, "account id")->required();
    // On a parse error or --help this macro prints the message and returns from main with CLI11's
    // own exit code, so no store is opened in those cases.
    CLI11_PARSE(app, argc, argv);

    try {
        ServerConfig config;
        if (!configFile.empty()) config = LoadServerConfig(configFile);
        if (configFile.empty() && database.empty()) {
            std::fprintf(stderr, "floorbreaker-admin: give --db or --config\n");
            return 2;
        }
        // An address from --db replaces the one from the file, but the file's other store settings
        // stay in force when both options are given.
        if (!database.empty()) {
            if (AddressHoldsPassword(database)) throw ConfigError(kPasswordOnCommandLine);
            config.database = database;
        }
        // Has to run before OpenStore, so that a password from the environment is in place when
        // the store is opened.
        UseDatabasePasswordFromEnvironment();
        // Set after the file is loaded, so the server's own pool size from that file does not
        // apply to this tool.
        config.store.poolSize = 2;
        std::unique_ptr<IStore> store = OpenStore(config.database, config.store);
        store->Migrate(); // what the server does at start; the suspensions need their table

        // A subcommand converts to true when it was given on the command line;
        // require_subcommand(1) ensures that one of these branches is taken.
        if (*show) {
            const auto report = Admin::ShowPlayer(*store, account, ledgerRows);
            if (!report) {
                std::fprintf(stderr, "no account %lld\n", static_cast<long long>(account));
                return 1;
            }
            std::cout << Admin::FormatReport(*report);
        } else if (*audit) {
            const Admin::AuditResult result = Admin::AuditLedger(*store);
            for (const auto& finding : result.findings)
                std::printf("account %lld: %s\n", static_cast<long long>(finding.accountId),
                            finding.problem.c_str());
            std::printf("%lld accounts audited, %zu mismatches\n", static_cast<long long>(result.accounts),
                        result.findings.size());
            return result.findings.empty() ? 0 : 1;
        } else if (*grant || *take) {
            // ChangeGoods adds signed amounts, so "take --gold 50" becomes {-50, 0, 0}; goods not
            // named stay 0.
            if (*take) goods = {-goods.gold, -goods.diamond, -goods.tickets};
            Admin::ChangeGoods(*store, account, goods, reason, NowMs());
            // ChangeGoods throws for an unknown account, so this line is reached only after a
            // change went through. Three ledger rows match the three kinds of goods one change can
            // touch.
            std::cout << Admin::FormatReport(*Admin::ShowPlayer(*store, account, 3));
        } else if (*suspend || *restore) {
            // Called only for its exception; the returned tag is dropped. Restore takes no
            // --reason, so its empty text would be refused here, which is why the check covers
            // suspend alone.
            if (*suspend) Admin::LedgerKeyFor(reason); // the same rules for the reason's text
            if (!store->SetSuspended(account, static_cast<bool>(*suspend), reason, NowMs())) {
                std::fprintf(stderr, "no account %lld\n", static_cast<long long>(account));
                return 1;
            }
            std::printf("account %lld %s\n", static_cast<long long>(account),
                        *suspend ? "suspended" : "restored");
        } else if (*revoke) {
            std::printf("%lld tokens revoked\n", static_cast<long long>(store->RevokeTokens(account)));
        } else if (*unrank) {
            // A player who was not ranked is an ordinary answer, not a failure: the command still
            // exits with 0.
            const bool removed = store->RemoveScore(account);
            std::printf("account %lld %s\n", static_cast<long long>(account),
                        removed ? "taken off the leaderboard" : "was not ranked");
        }
        return 0;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "floorbreaker-admin: %s\n", e.what());
        return 1;
    } catch (const ConfigError& e) {
        std::fprintf(stderr, "floorbreaker-admin: %s\n", e.what());
        // The same code as for a missing --db and --config, which keeps a setup problem apart from
        // a refused operation (1).
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "floorbreaker-admin: %s\n", e.what());
        return 1;
    }
}
