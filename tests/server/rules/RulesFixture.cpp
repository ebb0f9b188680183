// The event-rule fixture and its two state-setting test rules.
#include "RulesFixture.h"

#include <limits>

namespace GameServer::Test {

namespace {

// Drives a service for one signed-in player: SetUp creates the database, Restart builds the
// service on it with the test rules, and NewPlayer then keeps the account id and token the other
// calls use. Events go through the service, while State and the ledger counts read its store
// directly, so checks see what was stored and not only what was answered. Restart swaps the
// service alone; database, clock, account and token carry over.
constexpr std::int64_t kLongMax = std::numeric_limits<std::int64_t>::max();

void AddStateRules(RuleRegistry& registry) {
    registry.Add(
        {"teststate",
         {{"gold", EAttributeType::Long, 0, kLongMax, false},
          {"diamond", EAttributeType::Int, 0, std::numeric_limits<std::int32_t>::max(), false},
          {"infinityticket", EAttributeType::Int, 0, std::numeric_limits<std::int32_t>::max(), false},
          {"atk", EAttributeType::Int, 0, std::numeric_limits<std::int32_t>::max(), false},
          {"hp", EAttributeType::Int, 0, std::numeric_limits<std::int32_t>::max(), false},
          {"stage", EAttributeType::Int, 0, 15, false},
          {"mode", EAttributeType::Int, 1, 3, false},
          {"infinitystage", EAttributeType::Int, 0, std::numeric_limits<std::int32_t>::max(), false}},
         false,
         [](RuleContext& ctx) {
             PlayerRecord& r = ctx.state.record;
             // Casts to the type of the field it is given, so one lambda serves them all; an
             // attribute the event lacks leaves its field alone.
             auto set = [&](const char* name, auto& field) {
                 if (ctx.Has(name))
                     field = static_cast<std::remove_reference_t<decltype(field)>>(ctx.Attr(name));
             };
             set("gold", r.gold);
             set("diamond", r.diamond);
             set("infinityticket", r.infinityticket);
             set("atk", r.atk);
             set("hp", r.hp);
             set("stage", r.stage);
             set("mode", r.mode);
             set("infinitystage", r.infinitystage);
         }});
    registry.Add({"testgive",
                  {{"itemkey", EAttributeType::Int, 1}, {"grade", EAttributeType::Int, 0}},
                  false,
                  [](RuleContext& ctx) {
                      const OwnedItem& item =
                          ctx.state.AddItem(OwnedItem{0, static_cast<std::int32_t>(ctx.Attr("itemkey")), 0,
                                                      static_cast<std::int32_t>(ctx.Attr("grade")), 1, 0});
                      // The id comes from the item AddItem returns, not from the one passed in;
                      // Give reads it back under this key.
                      ctx.reply["invenkey"] = item.invenId;
                  }});
}

} // namespace

void RulesFixture::SetUp() {
    // The skip returns from SetUp, yet TearDown still runs; both pointers are empty then and
    // resetting them does nothing.
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "FB_TEST_POSTGRES is not set";
    _database = std::make_unique<TestDatabase>(GetParam());
    Restart(TestConfig());
    NewPlayer("rules-device");
}

void RulesFixture::NewPlayer(const std::string& deviceId) {
    const AuthReply auth = _service->DeviceAuth({deviceId, "KR"});
    _accountId = auth.accountId;
    _token = auth.token;
}

// The service goes first, since its store was opened from the database.
void RulesFixture::TearDown() {
    _service.reset();
    _database.reset();
}

void RulesFixture::Restart(ServerConfig config) {
    // The old service is gone before the database is opened again, so the two never overlap.
    _service.reset();
    ServiceHooks hooks;
    hooks.clock = _clock.Function();
    _service = std::make_unique<Service>(std::move(config), _database->Open(), std::move(hooks));
    AddStateRules(_service->Rules());
}

nlohmann::json RulesFixture::Event(const std::string& key, const Attributes& attrs) {
    return _service->Event(_token, {key, attrs});
}

// Compares the ledger by its number of entries only. If the event goes through, the failure is
// recorded and the comparisons still run, showing what changed; an exception other than
// ServiceError passes out to the test.
void RulesFixture::ExpectRefused(const std::string& key, const Attributes& attrs, EServiceError kind) {
    const PlayerState before = State();
    const std::size_t ledger = _service->Store().LoadLedger(_accountId).size();
    try {
        Event(key, attrs);
        ADD_FAILURE() << key << " was not refused";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.Kind(), kind) << key << ": " << e.what();
    }
    const PlayerState after = State();
    EXPECT_EQ(after.record, before.record) << key;
    EXPECT_EQ(after.items, before.items) << key;
    EXPECT_EQ(after.best, before.best) << key;
    EXPECT_EQ(_service->Store().LoadLedger(_accountId).size(), ledger) << key;
}

PlayerState RulesFixture::State() {
    PlayerState copy;
    _service->Store().RunPlayerTransaction(_accountId, "read", _clock.nowMs, true,
                                           [&](PlayerState& state) { copy = state; });
    return copy;
}

void RulesFixture::Set(const StateChange& change) {
    Attributes attrs;
    // Asks whether a value is present, not whether it is nonzero: gold = 0 is sent, an empty gold
    // is not.
    auto put = [&](const char* name, const std::optional<std::int64_t>& value) {
        if (value) attrs[name] = *value;
    };
    put("gold", change.gold);
    put("diamond", change.diamond);
    put("infinityticket", change.infinityticket);
    put("atk", change.atk);
    put("hp", change.hp);
    put("stage", change.stage);
    put("mode", change.mode);
    put("infinitystage", change.infinitystage);
    Event("teststate", attrs);
}

std::int64_t RulesFixture::Give(std::int32_t itemKey, std::int32_t grade) {
    return Event("testgive", {{"itemkey", itemKey}, {"grade", grade}})["invenkey"].get<std::int64_t>();
}

// Relies on the hero being the first entry of the items: index 0 is the second entry, the worn
// weapon, and 3 the last spare. The index is not checked against the number of items.
std::int64_t RulesFixture::StartItem(std::size_t index) {
    const PlayerState state = State();
    auto it = state.items.begin();
    std::advance(it, index + 1); // after the hero
    return it->first;
}

} // namespace GameServer::Test
