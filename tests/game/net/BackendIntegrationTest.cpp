// The client against a real backend: a floorbreaker-server listening on 127.0.0.1 (in this process, on a
// port of its own) and the embedded service. Signs in, loads the user data, sends every event once, and
// checks that what the replies left matches what a fresh load reports.
#include "NetTestFixture.h"
#include "game/backends/EmbeddedBackend.h"
#include "game/backends/HttpBackend.h"
#include "game/net/BuyItem.h"
#include "game/net/ClearInfinityStage.h"
#include "game/net/ClearStage.h"
#include "game/net/EquipItem.h"
#include "game/net/GachaItem.h"
#include "game/net/GetGoldFromDiamond.h"
#include "game/net/GetLeaderBoard.h"
#include "game/net/ItemCombine.h"
#include "game/net/RewardGold.h"
#include "game/net/RewardTicket.h"
#include "game/net/SellItem.h"
#include "game/net/SetBonusItem.h"
#include "game/net/SetBuff.h"
#include "game/net/StatUpgrade.h"
#include "game/net/UserDataLoad.h"
#include "game/state/ItemTableGameRules.h"
#include "server/Service.h"
#include "server/api/HttpApi.h"
#include "server/store/StoreFactory.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <sys/stat.h>
#include <thread>

namespace Varnel::Testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum class EBackendKind { Http, Embedded };

// The returned text becomes the last part of each test's name, so it must be unique per kind and
// hold only letters, digits or underscores.
std::string KindName(const ::testing::TestParamInfo<EBackendKind>& param) {
    return param.param == EBackendKind::Http ? "Http" : "Embedded";
}

// A floorbreaker-server in this process, on an ephemeral loopback port, over a SQLite file.
class LocalServer {
public:
    // Port 0 lets the system pick a free one, so parallel runs do not collide. The folder is
    // created before the store opens because SQLite creates a missing file but not a missing
    // directory.
    explicit LocalServer(const fs::path& folder, int port = 0) {
        GameServer::ServerConfig config;
        config.devIdentityProvider = true;
        config.battleTimeCheck = false; // the game's battles here take no time
        config.http.threads = 4;
        fs::create_directories(folder);
        config.database = "sqlite:" + (folder / "server.db").string();
        service = std::make_unique<GameServer::Service>(config,
                                                        GameServer::OpenStore(config.database, config.store));
        Listen(port);
    }
    ~LocalServer() { Stop(); }

    // Builds a new API server over the same service, so accounts and data outlive a Stop followed
    // by a Listen. `port` takes the number actually bound, which differs from `wanted` when that
    // is 0; clients must read it after this call.
    void Listen(int wanted) {
        _server = std::make_unique<GameServer::ApiServer>(*service, service->Config().http);
        port = _server->Listen("127.0.0.1", wanted);
        _server->Start();
    }
    // Can be called twice: the second call finds no server and returns, which the destructor
    // relies on after a test has stopped the server by hand.
    void Stop() {
        if (!_server) return;
        _server->Stop();
        _server.reset();
    }

    // Declared before the API server, which refers to it, and therefore destroyed after it.
    std::unique_ptr<GameServer::Service> service;
    int port = 0;

private:
    std::unique_ptr<GameServer::ApiServer> _server;
};

class BackendIntegration : public NetTest, public ::testing::WithParamInterface<EBackendKind> {
protected:
    void SetUp() override {
        NetTest::SetUp();
        _scratch = std::make_unique<TestSupport::TempFolder>("fb-net");
        _folder = _scratch->Path();
        // Started before Connect, which reads its port. For the embedded kind `server` stays null,
        // and tests use that to tell the two apart.
        if (GetParam() == EBackendKind::Http) server = std::make_unique<LocalServer>(_folder / "server");
        Connect();
    }
    void TearDown() override {
        // The fixture's own backend is registered again first. Then the clients go before the
        // server they talk to, and the scratch folder goes last because both keep their files
        // under it.
        Web::Backend::Set(backend);
        _http.reset();
        _embedded.reset();
        server.reset();
        _scratch.reset();
        NetTest::TearDown();
    }

    // A client on this test's data directory, registered as the game's backend.
    void Connect() {
        // The previous client is let go before the next one opens the same data directory. Calling
        // Connect again in a test therefore acts like restarting the game on the same device, with
        // the server, if there is one, still running.
        Web::Backend::Set(nullptr);
        _http.reset();
        _embedded.reset();
        const fs::path data = _folder / "client";
        if (GetParam() == EBackendKind::Http) {
            Web::HttpBackend::Options options;
            options.port = server->port;
            options.dataDirectory = data;
            options.country = "KR";
            options.healthInterval = 0ms;
            _http = std::make_shared<Web::HttpBackend>(dispatcher, options);
            // Asks for the first health check by hand; the wait at the end of Connect needs its
            // result before the client counts as available.
            _http->CheckHealth();
            Web::Backend::Set(_http);
        } else {
            Web::EmbeddedBackend::Options options;
            options.dataDirectory = data;
            options.country = "KR";
            _embedded = std::make_shared<Web::EmbeddedBackend>(dispatcher, options);
            Web::Backend::Set(_embedded);
        }
        PumpUntil([] { return Web::Backend::Get()->IsAvailable(); }, "the backend to come up");
    }

    // Runs the main thread's share until `done`; the replies come from other threads.
    void PumpUntil(const std::function<bool()>& done, const char* what) {
        // Real time, not the game's virtual clock, because the replies come from threads that the
        // virtual clock does not drive.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done()) {
            dispatcher.RunPending();
            if (std::chrono::steady_clock::now() > deadline) {
                // FAIL records the failure and returns from this function only, so the caller
                // carries on with its condition unmet. That is why the helpers below return
                // something usable even without a reply.
                FAIL() << "gave up waiting for " << what;
            }
            std::this_thread::yield();
        }
    }

    Web::AuthenticationResponse SignIn() {
        std::optional<Web::AuthenticationResponse> reply;
        // The callback writes to a local of this function, so the function has to stay in the pump
        // until the reply is in. After a timeout the caller gets a default-constructed response,
        // with the failure already recorded.
        Web::Backend::Get()->DeviceAuthentication([&](const auto& r) { reply = r; });
        PumpUntil([&] { return reply.has_value(); }, "the sign-in");
        return reply.value_or(Web::AuthenticationResponse{});
    }

    bool LoadUserData() {
        bool loaded = false;
        // The callback is the only sign of completion: a load that never calls it waits out the
        // full 30 seconds and returns false.
        Web::UserDataLoad::GetUserInfo([&] { loaded = true; });
        PumpUntil([&] { return loaded; }, "the user data");
        return loaded;
    }

    // Whether the backend answers `key` at all: an attribute no event declares is refused by a served
    // event and reported as unknown by the others, with no change either way.
    bool Serves(const std::string& key) {
        std::optional<Web::LogEventResponse> reply;
        Web::LogEventRequest probe(key);
        probe.SetEventAttribute("probe", std::int32_t{0});
        Web::Backend::Get()->LogEvent(probe, [&](const auto& r) { reply = r; });
        PumpUntil([&] { return reply.has_value(); }, "the probe");
        // Only the text "unknown_event" counts as not served. Any other error means a handler
        // exists and refused the probe. A missing reply also gives true, but PumpUntil has
        // recorded a failure by then.
        return !reply || reply->Error.find("unknown_event") == std::string::npos;
    }

    // Sends one event and waits for its reply to be handled; false when the completion did not run.
    bool SendAndWait(const std::function<void(std::function<void()>)>& send) {
        // The flag cannot be what the wait looks at, because a refused event never runs its
        // completion and the wait would last until the deadline. So the event goes out first, then
        // a marker request behind it, and the flag is read once the marker is back.
        bool completed = false;
        send([&] { completed = true; });
        PumpUntil([&] { return backendIdle(); }, "the reply");
        return completed;
    }
    // Meant to be polled. The first call sends the marker, later calls return false until its
    // reply arrives, and the call that sees it clears the marker so that the next wait sends a new
    // one. The event being waited for must already be sent before the first call.
    bool backendIdle() {
        // Every request goes through one worker in order, so a probe's reply comes after the event's.
        if (!_marker) {
            _marker = std::make_shared<bool>(false);
            // The callback holds its own share of the flag, so it has somewhere to write even if
            // the fixture has dropped its share. The reply's content is ignored: an error marks
            // the queue as drained just as well as a result.
            auto marker = _marker;
            Web::Backend::Get()->LeaderboardData({"HIGH_SCORE", 1},
                                                 [marker](const auto&) { *marker = true; });
        }
        if (!*_marker) return false;
        _marker.reset();
        return true;
    }

    std::unique_ptr<LocalServer> server;
    std::shared_ptr<Web::HttpBackend> _http;
    std::shared_ptr<Web::EmbeddedBackend> _embedded;

private:
    std::unique_ptr<TestSupport::TempFolder> _scratch;
    fs::path _folder;
    std::shared_ptr<bool> _marker;
};

// What a fresh load must agree with: the items as the backend keeps them (not whether they are new).
std::vector<ItemView> Owned() {
    // Works on the view's items, so clearing the flag here does not touch the document.
    auto items = View(GameDocument::Instance().UserItems);
    for (auto& item : items)
        item.isNew = false;
    return items;
}

TEST_P(BackendIntegration, SignInLoadAndEveryEvent) {
    const auto auth = SignIn();
    ASSERT_FALSE(auth.HasErrors) << auth.Error;
    EXPECT_TRUE(auth.NewPlayer);
    EXPECT_FALSE(auth.AuthToken.empty());
    EXPECT_EQ(Web::VarnelJSON::Read(auth.ScriptData).value("version", ""), "1.1");
    // Only the HTTP kind has a server object to look into. This follows the token to the stored
    // profile and checks that the client's country option arrived there.
    if (server) {
        const auto account = server->service->Authenticate(auth.AuthToken);
        EXPECT_EQ(server->service->Store().LoadProfile(account)->country, "KR");
    }

    ASSERT_TRUE(LoadUserData());
    // Default-constructed, since the setup above overrides none of the economy's settings. The
    // expected balances follow the defaults if those change.
    const GameServer::EconomyConfig economy;
    auto& user = DataManager::Instance().USER;
    auto& document = GameDocument::Instance();
    EXPECT_EQ(user.gold.Value(), economy.startGold);
    EXPECT_EQ(user.diamond.Value(), economy.startDiamond);
    EXPECT_EQ(user.infinityticket.Value(), economy.startTickets);
    EXPECT_EQ(user.mode.Value(), economy.startMode);
    EXPECT_EQ(user.infinitystage.Value(), economy.startInfinityStage);
    EXPECT_EQ(user.rank.Value(), 0);
    ASSERT_EQ(document.UserItems.Count(), economy.startItems.size() + 1);
    const auto hero = document.GetHero();
    ASSERT_TRUE(hero);
    EXPECT_NE(user.weapon.Value(), 0);
    EXPECT_NE(user.armor.Value(), 0);
    // The equipped pieces are recorded twice, in the user data and on the hero, and both must name
    // the same inventory entries.
    EXPECT_EQ(hero->weaponInvenid, user.weapon.Value());
    EXPECT_EQ(hero->armorInvenid, user.armor.Value());

    // The two identical weapons the tutorial combines: the owned ones that are not equipped.
    std::vector<std::int64_t> spare;
    for (const auto& entry : document.UserItems) {
        if (entry.value->type == EItemType::Item && !IsEquip(*entry.value)) spare.push_back(entry.key);
    }
    ASSERT_EQ(spare.size(), 2u);

    // Each event once, in an order a player could play them; later steps use what earlier ones left.
    struct Step {
        // `send` gets the completion to pass on, and `check` is told whether it ran. Both capture
        // the test's locals by reference, so the steps must run within this test.
        std::string key;
        std::function<void(std::function<void()> complete)> send;
        std::function<void(bool completed)> check;
    };
    // Combining keeps one of the two entries, and the test does not assume which. A lambda rather
    // than a value, because the answer is only known once the combine step has run.
    const auto combined = [&] { return document.UserItems.Contains(spare[0]) ? spare[0] : spare[1]; };
    std::int64_t sold = 0;
    const std::vector<Step> steps{
        {"statupgrade", [](auto c) { Web::StatUpgrade::SendPacket(EStat::ATK, c); },
         [&](bool completed) {
             EXPECT_TRUE(completed);
             EXPECT_EQ(user.atk.Value(), 1);
         }},
        {"gachaitem", [](auto c) { Web::GachaItem::SendPacket([c](const auto&) { c(); }); },
         [&](bool completed) {
             EXPECT_TRUE(completed);
             // An exact balance can be checked here because no earlier step spends diamonds; the
             // draw costs 80.
             EXPECT_EQ(user.diamond.Value(), economy.startDiamond - 80);
         }},
        // The draw may have left too few diamonds for the exchange; the reload below compares either way.
        {"getgoldfromdiamond", [](auto c) { Web::GetGoldFromDiamond::SendPacket(1, c); }, [](bool) {}},
        {"itemcombine", [&](auto c) { Web::ItemCombine::SendPacket(spare[0], spare[1], c); },
         [&](bool completed) {
             EXPECT_TRUE(completed);
             // The two bools add up to 1 only when exactly one of the pair is left: 2 would mean
             // nothing was combined, 0 that both were lost.
             EXPECT_EQ(document.UserItems.Contains(spare[0]) + document.UserItems.Contains(spare[1]), 1);
         }},
        {"equipitems", [&](auto c) { Web::EquipItem::SendPacket(EEquipType::Weapon, combined(), c); },
         [&](bool completed) {
             EXPECT_TRUE(completed);
             EXPECT_EQ(user.weapon.Value(), combined());
         }},
        {"setbuff", [](auto) { Web::SetBuff::SendPacket(EStat::HP); },
         [&](bool) { EXPECT_NE(user.hptime.Value(), 0); }},
        {"rewardgold", [](auto c) { Web::RewardGold::SendPacket(c); },
         [](bool completed) { EXPECT_TRUE(completed); }},
        // The advertising driver adds the ten tickets itself once the reply is in.
        {"RewardTicket",
         [&](auto c) {
             // No driver runs here, so the step adds the tickets in its place. It does so before
             // calling `c`, so a completed step means the tickets are already in.
             Web::RewardTicket::SendPacket([&user, c] {
                 user.infinityticket.SetValue(user.infinityticket.Value() + 10);
                 c();
             });
         },
         [](bool completed) { EXPECT_TRUE(completed); }},
        {"setbonusitem", [](auto c) { Web::SetBonusItem::SendPacket(Web::EBonusType::Gold, c); },
         [](bool completed) { EXPECT_TRUE(completed); }},
        {"clearstage", [](auto c) { Web::ClearStage::SendPacket(1, 0, 1, c); },
         [&](bool completed) {
             EXPECT_TRUE(completed);
             EXPECT_TRUE(document.GetItems.Contains(0));
         }},
        // The infinity menu takes the run's ticket when the run starts.
        {"clearinfinity",
         [&](auto c) {
             // No menu runs here either, so the step takes the ticket itself, before the report
             // goes out.
             user.infinityticket.SetValue(user.infinityticket.Value() - 1);
             Web::ClearInfinityStage::SendPacket(2, c);
         },
         [&](bool completed) {
             EXPECT_TRUE(completed);
             EXPECT_EQ(user.infinitystage.Value(), 2);
             // The rank was 0 after the first load, before any infinity run was reported; from now
             // on the player must have a place.
             EXPECT_GE(user.rank.Value(), 1);
         }},
        // Any owned equipment that is not worn.
        {"sell_item",
         [&](auto c) {
             // Chosen when the step is sent rather than from `spare`, because drawing, combining
             // and equipping have since changed what is owned and worn. The loop does not stop at
             // the first match, so the last one is sold.
             for (const auto& entry : document.UserItems) {
                 if (entry.value->type == EItemType::Item && !IsEquip(*entry.value)) sold = entry.key;
             }
             Web::SellItem::SendPacket(sold, c);
         },
         [&](bool) { EXPECT_FALSE(document.UserItems.Contains(sold)); }},
        // Off unless an operator turns it on: an error reply, and nothing changes.
        {"addItem", [](auto c) { Web::BuyItem::SendPacket(kSwordC, 1, c); },
         [](bool completed) { EXPECT_FALSE(completed); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        // An assertion rather than an expectation: later steps build on the state this one leaves,
        // so going on without it would only add misleading failures.
        ASSERT_TRUE(Serves(step.key)) << "the backend does not know the event";
        step.check(SendAndWait(step.send));
    }

    bool ranked = false;
    Web::GetLeaderBoard::SendPacket([&] { ranked = true; });
    PumpUntil([&] { return ranked; }, "the leaderboard");
    // The infinity step leaves 2 here, so the list must hold at least this player. With a single
    // account in a fresh store, the first row is the test's own.
    if (user.infinitystage.Value() != 1) {
        ASSERT_FALSE(document.rankList.empty());
        EXPECT_EQ(document.rankList.front().country, "KR");
    }

    // What the replies left must be what the backend holds.
    const UserSnapshot afterReplies = UserSnapshot::Take();
    const auto itemsAfterReplies = Owned();
    ASSERT_TRUE(LoadUserData());
    EXPECT_EQ(UserSnapshot::Take(), afterReplies);
    EXPECT_EQ(Owned(), itemsAfterReplies);
}

TEST_P(BackendIntegration, SameDeviceSignsInToTheSameAccount) {
    ASSERT_FALSE(SignIn().HasErrors);
    ASSERT_TRUE(LoadUserData());
    const auto items = Owned();
    // Replaces the client but keeps its data directory, so the second sign-in can only recognise
    // the device by what the first client left on disk. The embedded service is rebuilt too, and
    // its items must come back from its files.
    Connect();
    const auto again = SignIn();
    ASSERT_FALSE(again.HasErrors) << again.Error;
    EXPECT_FALSE(again.NewPlayer);
    ASSERT_TRUE(LoadUserData());
    EXPECT_EQ(Owned(), items);
}

TEST_P(BackendIntegration, GameServicesSignInLinksTheGuest) {
    ASSERT_FALSE(SignIn().HasErrors);
    std::optional<Web::DevelopmentCodeResponse> code;
    const auto onCode = [&](const Web::DevelopmentCodeResponse& r) { code = r; };
    // Exactly one of the two pointers is set, depending on the parameter. The code request is made
    // on the concrete client, while the connect below goes through the registered backend.
    if (_http) _http->DevelopmentCode("someone@example.com", onCode);
    if (_embedded) _embedded->DevelopmentCode("someone@example.com", onCode);
    PumpUntil([&] { return code.has_value(); }, "the code");
    ASSERT_FALSE(code->HasErrors) << code->Error;

    Web::GameServicesConnectRequest connect;
    connect.Code = code->Code;
    connect.DisplayName = "someone@example.com";
    std::optional<Web::AuthenticationResponse> reply;
    Web::Backend::Get()->GameServicesConnect(connect, [&](const auto& r) { reply = r; });
    PumpUntil([&] { return reply.has_value(); }, "the connect");
    ASSERT_FALSE(reply->HasErrors) << reply->Error;
    // Not a new player: the connect must attach to the guest account from the first sign-in
    // instead of opening another.
    EXPECT_FALSE(reply->NewPlayer);
    // The code is spent.
    reply.reset();
    // The old reply was cleared first; otherwise the wait below would end at once on the first
    // answer.
    Web::Backend::Get()->GameServicesConnect(connect, [&](const auto& r) { reply = r; });
    PumpUntil([&] { return reply.has_value(); }, "the second connect");
    EXPECT_TRUE(reply->HasErrors);
}

TEST_P(BackendIntegration, EventsBeforeSignInAreRefused) {
    bool completed = false;
    Web::RewardGold::SendPacket([&] { completed = true; });
    // Waits for the marker, not the completion. Reading the flag straight after sending would pass
    // even if the event were accepted a moment later.
    PumpUntil([&] { return backendIdle(); }, "the reply");
    EXPECT_FALSE(completed);
}

// Runs each of the four tests above once per kind, eight in all.
INSTANTIATE_TEST_SUITE_P(Backends, BackendIntegration,
                         ::testing::Values(EBackendKind::Http, EBackendKind::Embedded), KindName);

// ---- HTTP only: availability follows the server.

class HttpAvailability : public NetTest {};

TEST_F(HttpAvailability, FollowsTheServerAwayAndBack) {
    const TestSupport::TempFolder scratch("fb-net");
    const fs::path folder = scratch.Path();
    auto localServer = std::make_unique<LocalServer>(folder);
    Web::HttpBackend::Options options;
    options.port = localServer->port;
    options.dataDirectory = folder / "client";
    options.country = "US";
    options.healthInterval = 0ms;
    auto http = std::make_shared<Web::HttpBackend>(dispatcher, options);
    std::vector<bool> heard;
    // The current state is skipped, so `heard` holds changes only. The first entry being true
    // shows that the client starts out unavailable.
    const auto subscription =
        http->SubscribeAvailabilitySkipCurrent([&](const bool& up) { heard.push_back(up); });

    http->CheckHealth();
    Deliver();
    localServer->Stop();
    http->CheckHealth();
    Deliver();
    // Has to be the same port, because the client keeps the one it was built with.
    localServer->Listen(options.port);
    http->CheckHealth();
    Deliver();
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    // The connection comes back with the server.
    std::optional<Web::AuthenticationResponse> reply;
    http->DeviceAuthentication([&](const auto& r) { reply = r; });
    // This fixture does not have PumpUntil, so the loop is written out. It ends quietly at the
    // deadline, and the assertion after it reports a missing reply.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!reply && std::chrono::steady_clock::now() < deadline) {
        dispatcher.RunPending();
        std::this_thread::yield();
    }
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->HasErrors) << reply->Error;

    http.reset();
    localServer.reset();
}

TEST_F(HttpAvailability, RequestToAServerThatIsGoneIsAnErrorAndReportsIt) {
    const TestSupport::TempFolder scratch("fb-net");
    const fs::path folder = scratch.Path();
    auto localServer = std::make_unique<LocalServer>(folder);
    Web::HttpBackend::Options options;
    options.port = localServer->port;
    options.dataDirectory = folder / "client";
    options.healthInterval = 0ms;
    // Keeps the pause between attempts short, so the failure arrives well before the deadline.
    options.retryDelay = 1ms;
    // The port was read while the server was up; stopping it now leaves the client pointed at a
    // loopback port this test no longer serves.
    localServer->Stop();
    auto http = std::make_shared<Web::HttpBackend>(dispatcher, options);
    std::optional<Web::AuthenticationResponse> reply;
    http->DeviceAuthentication([&](const auto& r) { reply = r; });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!reply && std::chrono::steady_clock::now() < deadline) {
        dispatcher.RunPending();
        std::this_thread::yield();
    }
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->HasErrors);
    EXPECT_FALSE(http->IsAvailable());

    http.reset();
    localServer.reset();
}

} // namespace
} // namespace Varnel::Testing
