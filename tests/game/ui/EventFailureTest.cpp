// What the player sees when an event fails, screen by screen: a refusal in words, an outage with a
// Retry that sends the same request id, an ended session that signs in again by itself; and that a
// success after any of them is credited exactly once.
#include "MainScreenFixture.h"
#include "game/app/LoginManager.h"
#include "game/net/Session.h"
#include "game/screens/NetworkFailureBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"

#include <functional>

namespace Varnel::Testing {
namespace {

using Web::JSONNode;
using Web::ScriptedBackend;

// Plays event failures against a scripted backend and checks what the player sees and what is
// sent. Each screen case brings its starting state, its tap, a good reply and a test for that
// reply having been applied; the parameterised test crosses these with the failure modes, queues
// the failure and then the success, taps and lets the app settle. Further tests cover a suspended
// account, two events failing together, a message lying over the Retry box, and the back key. The
// fixture installs the failure box and the session renewer in global hooks, so both must be
// cleared after each test.
constexpr const char* kRetry = "MessageBox_YESNO/Panel/YES";
constexpr const char* kCancel = "MessageBox_YESNO/Panel/NO";

// Builds the balances a reply carries, one entry for each of the item keys 26, 27 and 33. They are
// new totals rather than amounts to add: the upgrade case starts at 3000 gold, is answered with
// Goods(0, 0, 0) and expects 0.
JSONNode Goods(std::int64_t gold, int diamonds, int tickets) {
    return JSONNode::array({JSONNode{{"itemkey", 26}, {"count", gold}},
                            JSONNode{{"itemkey", 27}, {"count", diamonds}},
                            JSONNode{{"itemkey", 33}, {"count", tickets}}});
}

// The id goes out as invenkey, which is what the cases later look the item up by, as with 900 in
// the draw. Only the combine passes a grade, to show the kept item raised to 1.
JSONNode ItemEntry(int key, std::int64_t id, int grade = 0) {
    return JSONNode{{"itemkey", key}, {"invenkey", id}, {"batched", 0},
                    {"level", 0},     {"count", 1},     {"grade", grade}};
}

// CaseName uses these values as indexes into its list of names, so both must keep the same order.
enum class EMode { Refused, Unavailable, TimedOut, SessionEnded };

// Declared ahead because the cases hold functions taking the fixture, while the fixture's
// parameter type in turn contains a case.
class EventFailureTest;

// One screen's part in the parameterised test. The setup must leave credited() false, since the
// test asserts that after a refusal and while the Retry box is open, and true only once the reply
// is in.
struct ScreenCase {
    const char* name;
    // The event key, used both to script the backend's answers and to pick this screen's requests
    // out of all that were sent.
    const char* key;
    // The state before, and the tap that sends the event.
    std::function<void(EventFailureTest&)> setup;
    std::function<void(EventFailureTest&)> act;
    JSONNode reply;
    // The term a refusal shows.
    const char* refusal;
    // The reply applied once, as the player sees it.
    std::function<bool()> credited;
};

struct FailureCase {
    ScreenCase screen;
    EMode mode;
};

// The cases are lambdas outside the class, so they reach the base fixture's helpers through these
// public forwarders.
class EventFailureTest : public MainScreenTest, public ::testing::WithParamInterface<FailureCase> {
public:
    // What the cases' fingers do.
    void TapOn(const std::string& relative) { Tap(relative); }
    void Open(const char* tab) { OpenTab(tab); }
    void Owns(int key, std::int64_t id) { Own(key, id); }
    void Wait() { Settle(); }

protected:
    // The base fixture goes first, as the box and the renewer are added to what it sets up. The
    // renewer hands its callback to LoginManager, which lets an expired session sign in again
    // without a tap.
    void SetUp() override {
        MainScreenTest::SetUp();
        UI::NetworkFailureBox::Install();
        Web::Session::SetRenewer(
            [](Web::Session::Done done) { LoginManager::Instance().Renew(std::move(done)); });
    }
    // Empties the global hooks before the base fixture goes, so that a late failure does not call
    // into screens being torn down.
    void TearDown() override {
        Web::NetworkViews::SetFailureReporter({});
        Web::Session::SetRenewer({});
        MainScreenTest::TearDown();
    }

    // Keeps the order of sending, so index 0 is the first try and index 1 its retry.
    std::vector<Web::LogEventRequest> SentOf(const std::string& key) const {
        std::vector<Web::LogEventRequest> sent;
        for (auto& event : backend->SentEvents())
            if (event.EventKey == key) sent.push_back(event);
        return sent;
    }
};

// A refusal ends at its message. The two outage modes need a tap on Retry, and an ended session
// resends by itself; those three then meet in the same checks on the resent request and the
// credit.
TEST_P(EventFailureTest, EndsInAMessageOrARetryAndCreditsOnce) {
    const FailureCase& c = GetParam();
    const ScreenCase& s = c.screen;
    auto& user = DataManager::Instance().USER;
    user.elogintype = ELoginType::Guest;
    s.setup(*this);
    switch (c.mode) {
    case EMode::Refused:
        backend->ScriptEvent(s.key, ScriptedBackend::Error("refused"));
        break;
    case EMode::Unavailable:
        backend->ScriptEvent(s.key, ScriptedBackend::Error("unreachable"));
        break;
    case EMode::TimedOut:
        backend->ScriptEvent(s.key, ScriptedBackend::Error("outcome_unknown"));
        break;
    case EMode::SessionEnded:
        backend->ScriptEvent(s.key, ScriptedBackend::Error("token_expired"));
        // The sign-in's answer must be queued before the tap, because the renewal runs while the
        // app settles. Its token, "renewed", is looked for at the end.
        backend->ScriptDeviceAuthentication(ScriptedBackend::Authenticated("renewed", false, "1.1"));
        break;
    }
    // Answers for a key are used in the order scripted, so the success waits behind the failure
    // and goes to the retry. A refusal gets none, as no second request may follow it.
    if (c.mode != EMode::Refused) backend->ScriptEvent(s.key, ScriptedBackend::Success(s.reply));
    s.act(*this);
    Settle();
    EXPECT_FALSE(Visible("Loading")) << "the loading image never stays over a failure";

    if (c.mode == EMode::Refused) {
        EXPECT_EQ(OkMessage(), Term(s.refusal));
        EXPECT_EQ(SentOf(s.key).size(), 1u) << "a refusal is not sent again";
        EXPECT_FALSE(s.credited());
        return;
    }
    if (c.mode == EMode::Unavailable || c.mode == EMode::TimedOut) {
        ASSERT_EQ(YesNoMessage(), Term("Net_Unavailable"));
        EXPECT_EQ(TextOf(std::string(kRetry) + "/Text"), Term("Common_Retry"));
        EXPECT_EQ(TextOf(std::string(kCancel) + "/Text"), Term("Common_Cancel"));
        // Checked before Retry is tapped, so that a credit given on the failed try would show up
        // here.
        EXPECT_FALSE(s.credited());
        ASSERT_TRUE(Tap(kRetry));
        Settle();
    }
    // For an ended session this is the first look at the boxes, and it shows that the player was
    // asked nothing.
    EXPECT_FALSE(OkMessage()) << OkMessage().value_or("");
    EXPECT_FALSE(YesNoMessage());
    const auto sent = SentOf(s.key);
    ASSERT_EQ(sent.size(), 2u);
    // Two empty ids would also compare equal, so the id must be shown to exist before the two are
    // compared.
    EXPECT_FALSE(sent[0].RequestId.empty());
    EXPECT_EQ(sent[0].RequestId, sent[1].RequestId) << "the retry is the same event to the server";
    if (c.mode == EMode::SessionEnded) {
        EXPECT_EQ(user.token.Value(), "renewed");
    }
    EXPECT_TRUE(s.credited()) << "credited exactly once";
}

// Attack goes from 3 to 4 and gold from 3000 to 0, both as totals taken from the reply.
const ScreenCase kUpgrade{
    .name = "HeroUpgrade",
    .key = "statupgrade",
    .setup =
        [](EventFailureTest&) {
            DataManager::Instance().USER.atk.SetValue(3);
            DataManager::Instance().USER.gold.SetValue(3000);
        },
    .act = [](EventFailureTest& t) { t.TapOn(("HeroInfo/Card/AtkUpgrade")); },
    .reply = JSONNode{{"atk", 4}, {"GOODS", Goods(0, 0, 0)}},
    .refusal = "Refused_Gold",
    .credited =
        [] {
            const auto& user = DataManager::Instance().USER;
            return user.atk.Value() == 4 && user.gold.Value() == 0;
        },
};

// The drawn item comes under SUCCESS with id 900, which the player does not own beforehand, so
// finding it proves that the reply was applied.
const ScreenCase kDraw{
    .name = "ShopDraw",
    .key = "gachaitem",
    .setup = [](EventFailureTest&) { DataManager::Instance().USER.diamond.SetValue(80); },
    .act =
        [](EventFailureTest& t) {
            t.Open("Shop");
            t.TapOn(("Main/Background/Panels/Shop/Gacha"));
        },
    .reply = JSONNode{{"SUCCESS", ItemEntry(22, 900)}, {"GOODS", Goods(0, 0, 0)}},
    .refusal = "Refused_Diamond",
    .credited =
        [] {
            return GameDocument::Instance().UserItems.Contains(900) &&
                   DataManager::Instance().USER.diamond.Value() == 0;
        },
};

// Items 10 and 11 share a row and a grade, so they can be combined. The reply names only item 10,
// at grade 1; item 11 must vanish without being mentioned.
const ScreenCase kCombine{
    .name = "DetailCombine",
    .key = "itemcombine",
    .setup =
        [](EventFailureTest& t) {
            DataManager::Instance().USER.gold.SetValue(500);
            t.Owns(21, 10);
            t.Owns(21, 11);
        },
    .act =
        [](EventFailureTest& t) {
            t.Open("Item");
            t.TapOn(("Main/Background/Panels/Item/Grid/Slot00"));
            // The detail has to be open before its Combine button can be tapped.
            t.Wait();
            t.TapOn(("ItemInfo/Card/Combine"));
        },
    .reply = JSONNode{{"SUCCESS", ItemEntry(21, 10, 1)}, {"GOODS", Goods(0, 0, 0)}},
    .refusal = "Refused_Gold",
    .credited =
        [] {
            const auto& items = GameDocument::Instance().UserItems;
            const auto* kept = items.Find(10);
            return kept != nullptr && (*kept)->grade == 1 && !items.Contains(11) &&
                   DataManager::Instance().USER.gold.Value() == 0;
        },
};

// The reply is an empty object, so the equipped id 4 has to come from the request and not from the
// answer.
const ScreenCase kEquip{
    .name = "DetailEquip",
    .key = "equipitems",
    .setup = [](EventFailureTest& t) { t.Owns(28, 4); },
    .act =
        [](EventFailureTest& t) {
            t.Open("Item");
            t.TapOn("Main/Background/Panels/Item/Grid/Slot00");
            t.Wait();
            t.TapOn("ItemInfo/Card/Equip");
        },
    .reply = JSONNode::object(),
    .refusal = "Refused_Item",
    .credited = [] { return DataManager::Instance().USER.armor.Value() == 4; },
};

// Four screens times four modes make sixteen cases, each holding its own copy of the screen.
std::vector<FailureCase> AllCases() {
    std::vector<FailureCase> cases;
    for (const ScreenCase* screen : {&kUpgrade, &kDraw, &kCombine, &kEquip})
        for (EMode mode : {EMode::Refused, EMode::Unavailable, EMode::TimedOut, EMode::SessionEnded})
            cases.push_back(FailureCase{*screen, mode});
    return cases;
}

// Joins screen and mode, as in HeroUpgradeTimedOut. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<FailureCase>& info) {
    static constexpr const char* kModes[] = {"Refused", "Unavailable", "TimedOut", "SessionEnded"};
    return std::string(info.param.screen.name) + kModes[static_cast<int>(info.param.mode)];
}

INSTANTIATE_TEST_SUITE_P(Screens, EventFailureTest, ::testing::ValuesIn(AllCases()), CaseName);

// Uses the parameterised fixture without a parameter, as do the tests after it, so GetParam() must
// not be called in them.
TEST_F(EventFailureTest, ASuspendedAccountIsToldSoAndNotRetried) {
    DataManager::Instance().USER.atk.SetValue(3);
    DataManager::Instance().USER.gold.SetValue(3000);
    backend->ScriptEvent("statupgrade", ScriptedBackend::Error("account_suspended"));
    Tap("HeroInfo/Card/AtkUpgrade");
    Settle();
    EXPECT_EQ(OkMessage(), Term("Net_Suspended"));
    EXPECT_EQ(SentOf("statupgrade").size(), 1u);
}

TEST_F(EventFailureTest, AnOutageOfTwoEventsWaitsOnOneBoxAndTheServerComingBackRetriesBoth) {
    DataManager::Instance().USER.atk.SetValue(0);
    DataManager::Instance().USER.hp.SetValue(0);
    backend->SetAvailability(true);
    Settle();
    // Both are out before either answer comes.
    for (const char* stat : {"AtkUpgrade", "HpUpgrade"}) {
        // A held answer stays back until it is released, which lets the second tap go out while
        // the first request is still open.
        backend->ScriptEvent("statupgrade", ScriptedBackend::Error("unreachable"), /*held=*/true);
        Tap(std::string("HeroInfo/Card/") + stat);
    }
    backend->ReleaseAll();
    Settle();
    backend->SetAvailability(false);
    Settle();
    EXPECT_EQ(UI::NetworkFailureBox::WaitingRetries(), 2u);
    // Both successes are queued before the server is reported back, because that report is what
    // sends the waiting retries.
    backend->ScriptEvent("statupgrade", ScriptedBackend::Success(JSONNode{{"atk", 1}}));
    backend->ScriptEvent("statupgrade", ScriptedBackend::Success(JSONNode{{"hp", 1}}));
    backend->SetAvailability(true);
    Settle();
    EXPECT_FALSE(YesNoMessage());
    // Two failed tries and one retry for each.
    EXPECT_EQ(SentOf("statupgrade").size(), 4u);
    EXPECT_EQ(DataManager::Instance().USER.atk.Value(), 1);
    EXPECT_EQ(DataManager::Instance().USER.hp.Value(), 1);
}

TEST_F(EventFailureTest, TheRetryAnsweredUnderAnotherMessageClosesOnlyItself) {
    DataManager::Instance().USER.atk.SetValue(0);
    backend->SetAvailability(true);
    Settle();
    backend->ScriptEvent("statupgrade", ScriptedBackend::Error("unreachable"), /*held=*/true);
    backend->ScriptEvent("statupgrade", ScriptedBackend::Error("refused"), /*held=*/true);
    Tap("HeroInfo/Card/AtkUpgrade");
    Tap("HeroInfo/Card/HpUpgrade");
    // Releasing the first answer alone brings up the Retry box before the refusal arrives, which
    // fixes which of the two messages lies on top.
    backend->Release(0);
    Settle();
    backend->ReleaseAll();
    Settle();
    // The refusal's message came over the Retry box; the server comes back and the retry goes.
    ASSERT_TRUE(YesNoMessage());
    ASSERT_TRUE(OkMessage());
    backend->ScriptEvent("statupgrade", ScriptedBackend::Success(JSONNode{{"atk", 1}}));
    // The backend was last reported available, so it is switched off first to make the next report
    // a return.
    backend->SetAvailability(false);
    backend->SetAvailability(true);
    Settle();
    EXPECT_FALSE(YesNoMessage()) << "the answered box closed";
    EXPECT_EQ(OkMessage(), Term("Refused_Gold")) << "the message above it stays for the player to read";
    EXPECT_EQ(DataManager::Instance().USER.atk.Value(), 1);
}

// Back counts as declining: the box closes and its waiting retry is dropped, so a returning server
// has nothing left to resend.
TEST_F(EventFailureTest, TheBackKeyOnTheRetryBoxLetsTheEventGo) {
    DataManager::Instance().USER.atk.SetValue(0);
    backend->ScriptEvent("statupgrade", ScriptedBackend::Error("unreachable"));
    Tap("HeroInfo/Card/AtkUpgrade");
    Settle();
    ASSERT_TRUE(YesNoMessage());
    driver->Back();
    Settle();
    EXPECT_FALSE(YesNoMessage());
    EXPECT_EQ(UI::NetworkFailureBox::WaitingRetries(), 0u) << "no screen waits on a closed box";
}

} // namespace
} // namespace Varnel::Testing
