// The events the battles and the advertisements send, through the event frame: refused, unavailable,
// timed out and with an ended session, each ends in its report or its completion, and a success after a
// retry or a renewed session completes once, with the request id of the first send.
#include "NetTestFixture.h"
#include "game/net/ClearInfinityStage.h"
#include "game/net/ClearStage.h"
#include "game/net/GetGoldFromDiamond.h"
#include "game/net/RewardGold.h"
#include "game/net/RewardTicket.h"
#include "game/net/Session.h"
#include "game/net/SetBonusItem.h"
#include "game/net/UserDataLoad.h"
#include "game/state/DataManager.h"

namespace Varnel::Testing {
namespace {

using Web::EFailure;
using Web::JSONNode;
using Web::ScriptedBackend;

// The count of item 26 is what the tests read back as USER.gold; the other two items stay at zero.
// Goods(100) therefore leaves 100 gold once the reply has been applied.
JSONNode Goods(std::int64_t gold) {
    return JSONNode::array({JSONNode{{"itemkey", 26}, {"count", gold}},
                            JSONNode{{"itemkey", 27}, {"count", 0}},
                            JSONNode{{"itemkey", 33}, {"count", 0}}});
}

// One event of the table: how it is sent, the key under which the backend sees it, and the reply
// that lets it complete.
struct EventCase {
    const char* name;
    const char* key;
    // Sends the event; `complete` is its completion, `failed` what runs once the player lets it go.
    std::function<void(std::function<void()> complete, std::function<void()> failed)> send;
    // Scripted as the answer to the second send; a refused event is not sent twice and does not
    // get it.
    JSONNode reply;
};

// Each success reply carries Goods(100), so one check of the gold serves the whole table. The
// events whose SendPacket takes no failure callback leave the second lambda parameter unnamed.
const EventCase kEvents[] = {
    {.name = "ClearStage",
     .key = "clearstage",
     .send = [](auto complete, auto failed) { Web::ClearStage::SendPacket(1, 0, 10, complete, failed); },
     .reply =
         JSONNode{{"SUCCESS", "undefined"}, {"GOLD", 100}, {"mode", 1}, {"stage", 0}, {"GOODS", Goods(100)}}},
    {.name = "ClearInfinity",
     .key = "clearinfinity",
     .send = [](auto complete, auto failed) { Web::ClearInfinityStage::SendPacket(3, complete, failed); },
     .reply =
         JSONNode{{"RANK", {{"data", JSONNode::array({JSONNode{{"rank", 0}}})}}}, {"GOODS", Goods(100)}}},
    {.name = "BonusItem",
     .key = "setbonusitem",
     .send = [](auto complete, auto) { Web::SetBonusItem::SendPacket(Web::EBonusType::Gold, complete); },
     .reply = JSONNode{{"GOODS", Goods(100)}}},
    {.name = "GoldAdvertisement",
     .key = "rewardgold",
     .send = [](auto complete, auto) { Web::RewardGold::SendPacket(complete); },
     .reply = JSONNode{{"GOODS", Goods(100)}, {"ADSLEFT", 3}}},
    {.name = "TicketAdvertisement",
     .key = "RewardTicket",
     .send = [](auto complete, auto) { Web::RewardTicket::SendPacket(complete); },
     .reply = JSONNode{{"GOODS", Goods(100)}, {"ADSLEFT", 3}}},
    {.name = "ShopTrade",
     .key = "getgoldfromdiamond",
     .send = [](auto complete, auto) { Web::GetGoldFromDiamond::SendPacket(1, complete); },
     .reply = JSONNode{{"GOODS", Goods(100)}}},
};

// Collects what the event frame hands to the screens and counts the sign-ins it asks for, so a
// test can tell a reported failure from one mended silently.
class EventFailureFrameTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        Web::NetworkViews::SetFailureReporter(
            [this](Web::EventFailureReport report) { reports.push_back(report); });
        Web::Session::SetRenewer([this](Web::Session::Done done) {
            ++renewals;
            // The backend is looked up when the renewal runs, not when the renewer is set, because
            // the table test below puts a new backend in place for each case.
            Web::Backend::Get()->DeviceAuthentication([done](const Web::AuthenticationResponse& reply) {
                done(reply.HasErrors ? reply.Failure : EFailure::None);
            });
        });
    }
    // Both callbacks capture this fixture and are held outside it, so they are cleared before it
    // goes away.
    void TearDown() override {
        Web::NetworkViews::SetFailureReporter({});
        Web::Session::SetRenewer({});
        NetTest::TearDown();
    }

    // Keeps the order of sending, so index 0 is the first try and index 1 the resend.
    std::vector<Web::LogEventRequest> SentOf(const std::string& key) const {
        std::vector<Web::LogEventRequest> sent;
        for (auto& event : backend->SentEvents())
            if (event.EventKey == key) sent.push_back(event);
        return sent;
    }

    std::vector<Web::EventFailureReport> reports;
    int renewals = 0;
};

// Runs each event against each failure code. A refusal is reported without a Retry, an unavailable
// backend is reported with one, and an ended session is renewed and the event resent without a
// report.
TEST_F(EventFailureFrameTest, EveryEventEndsInItsReportOrItsCompletionOnce) {
    for (const EventCase& c : kEvents) {
        for (const char* code : {"refused", "unreachable", "outcome_unknown", "token_expired"}) {
            SCOPED_TRACE(std::string(c.name) + " " + code);
            ResetState();
            reports.clear();
            renewals = 0;
            // A new backend per case starts with no scripted replies and no sent events; otherwise
            // the counts of one case would run into the next.
            backend = std::make_shared<ScriptedBackend>(dispatcher);
            Web::Backend::Set(backend);
            const EFailure failure = Web::FailureForCode(code);
            // Replies for one key are used in the order they are scripted: the error answers the
            // first send, the success below answers the second.
            backend->ScriptEvent(c.key, ScriptedBackend::Error(code));
            if (failure == EFailure::SessionEnded)
                backend->ScriptDeviceAuthentication(ScriptedBackend::Authenticated("renewed", false, "1.1"));
            if (failure != EFailure::Refused) backend->ScriptEvent(c.key, ScriptedBackend::Success(c.reply));
            int completions = 0;
            int givenUp = 0;
            c.send([&] { ++completions; }, [&] { ++givenUp; });
            // An ended session needs a chain of replies, namely the failed event, the sign-in and
            // the event again, so delivering once may not reach the end of it.
            Deliver();
            Deliver();
            if (failure == EFailure::Refused) {
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].Failure, EFailure::Refused);
                EXPECT_FALSE(reports[0].Retry) << "a refusal stands";
                // Giving up does not count as completion. It loads the player's state again, seen
                // below as one getItem, since the game may have run ahead of what the server
                // accepted.
                reports[0].GiveUp();
                EXPECT_EQ(completions, 0);
                EXPECT_EQ(SentOf(c.key).size(), 1u);
                EXPECT_EQ(SentOf("getItem").size(), 1u)
                    << "the state is loaded again after the player lets it go";
                continue;
            }
            if (failure == EFailure::Unavailable) {
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].Failure, EFailure::Unavailable);
                ASSERT_TRUE(reports[0].Retry);
                EXPECT_EQ(completions, 0);
                // Until the player chooses Retry nothing is resent; the call sends the event again
                // and takes the scripted success.
                reports[0].Retry();
                Deliver();
            } else {
                EXPECT_TRUE(reports.empty());
                EXPECT_EQ(renewals, 1);
            }
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(givenUp, 0);
            EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 100);
            const auto sent = SentOf(c.key);
            ASSERT_EQ(sent.size(), 2u);
            // The shared id lets a server recognise the second send as the same event, so that one
            // which was already applied is not credited twice.
            EXPECT_EQ(sent[0].RequestId, sent[1].RequestId);
        }
    }
}

// The replies run: event refused, sign-in accepted, event refused again. The second refusal has to
// end in a report, or the frame would go round between renewing and resending for ever.
TEST_F(EventFailureFrameTest, ASessionRefusedAgainAfterRenewalIsReportedOnce) {
    backend->ScriptEvent("rewardgold", ScriptedBackend::Error("token_expired"));
    backend->ScriptDeviceAuthentication(ScriptedBackend::Authenticated("renewed", false, "1.1"));
    backend->ScriptEvent("rewardgold", ScriptedBackend::Error("token_expired"));
    int completions = 0;
    Web::RewardGold::SendPacket([&] { ++completions; });
    Deliver();
    Deliver();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Failure, EFailure::SessionEnded);
    EXPECT_EQ(renewals, 1) << "renewed once, then the event is not sent a third time";
    EXPECT_EQ(SentOf("rewardgold").size(), 2u);
    EXPECT_EQ(completions, 0);
}

TEST_F(EventFailureFrameTest, AnAdvertisementReplyTellsTheVideosLeftAndARefusalOfTheLimitLeavesNone) {
    auto& user = DataManager::Instance().USER;
    EXPECT_EQ(user.adsleft.Value(), -1) << "not told yet";
    backend->ScriptEvent("rewardgold",
                         ScriptedBackend::Success(JSONNode{{"GOODS", Goods(900)}, {"ADSLEFT", 1}}));
    Web::RewardGold::SendPacket({});
    Deliver();
    EXPECT_EQ(user.adsleft.Value(), 1);
    // This reply carries no ADSLEFT, yet the count goes from the 1 told before to 0: the refusal
    // over the daily limit is itself the news that no videos are left.
    auto refusal = ScriptedBackend::Error("refused");
    refusal.Error = "HTTP 400 refused: the 20 advertisement rewards of today are used up";
    backend->ScriptEvent("RewardTicket", refusal);
    Web::RewardTicket::SendPacket({});
    Deliver();
    EXPECT_EQ(user.adsleft.Value(), 0);
}

} // namespace
} // namespace Varnel::Testing
