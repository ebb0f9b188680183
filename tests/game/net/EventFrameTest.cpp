// What every event class sends (key, attributes in order and type, loading image), and the frame's handling
// of error replies, replies that are not script data, and the goods reply.
#include "NetTestFixture.h"
#include "game/net/BuyItem.h"
#include "game/net/ClearInfinityStage.h"
#include "game/net/ClearStage.h"
#include "game/net/EquipItem.h"
#include "game/net/GachaItem.h"
#include "game/net/GetGoldFromDiamond.h"
#include "game/net/ItemCombine.h"
#include "game/net/RewardGold.h"
#include "game/net/RewardTicket.h"
#include "game/net/SellItem.h"
#include "game/net/SetBonusItem.h"
#include "game/net/SetBuff.h"
#include "game/net/StatUpgrade.h"
#include "game/net/UserDataLoad.h"
#include "game/state/GameDocument.h"

#include <functional>

namespace Varnel::Testing {
namespace {

using Testing::PrintTo;

using Web::EventAttribute;
using Web::JSONNode;

// One row of the table behind the EventFrame tests: how to send an event and what the backend
// should then have received. The same row drives the success-free, error and broken-reply tests.
struct EventCase {
    std::string name;
    // Sends the event with `complete` as its completion (ignored by the events that have none).
    std::function<void(std::function<void()> complete)> send;
    std::string key;
    std::vector<EventAttribute> attributes;
    // True when sending should show SceneMain/Loading; the reply must then hide it again, even an
    // error reply.
    bool loadingImage = false;
};

// The parameter type fixes the width of the expected value, so a row states whether an attribute
// is 32-bit or 64-bit; a bare literal would leave that to the compiler.
EventAttribute Int(std::string name, std::int32_t value) {
    return {std::move(name), value};
}
EventAttribute Long(std::string name, std::int64_t value) {
    return {std::move(name), value};
}

std::vector<EventCase> EveryEvent() {
    using namespace Web;
    // Each lambda adapts one SendPacket signature to the common send type. SetBuff takes no
    // completion, so its lambda drops the argument, and GachaItem hands its completion a value,
    // which the inner lambda ignores. A new event needs a row here to be covered by the three
    // EventFrame tests.
    return {
        {"ClearStage",
         [](auto c) { ClearStage::SendPacket(2, 7, 10, c); },
         "clearstage",
         {Int("mode", 2), Int("stage", 7), Int("floor", 10)},
         true},
        {"ClearInfinityStage",
         [](auto c) { ClearInfinityStage::SendPacket(12, c); },
         "clearinfinity",
         {Int("floor", 12)},
         false},
        {"StatUpgrade",
         [](auto c) { StatUpgrade::SendPacket(EStat::HP, c); },
         "statupgrade",
         {Int("stat", 1)},
         false},
        {"SetBuff", [](auto) { SetBuff::SendPacket(EStat::ATK); }, "setbuff", {Int("type", 0)}, false},
        {"SetBonusItem",
         [](auto c) { SetBonusItem::SendPacket(EBonusType::Ticket, c); },
         "setbonusitem",
         {Int("type", 3)},
         false},
        {"RewardGold", [](auto c) { RewardGold::SendPacket(c); }, "rewardgold", {}, false},
        {"RewardTicket", [](auto c) { RewardTicket::SendPacket(c); }, "RewardTicket", {}, false},
        {"GetGoldFromDiamond",
         [](auto c) { GetGoldFromDiamond::SendPacket(3, c); },
         "getgoldfromdiamond",
         {Int("shopkey", 3)},
         true},
        // A 64-bit inventory id must arrive whole.
        {"EquipItem",
         [](auto c) { EquipItem::SendPacket(EEquipType::Armor, 5000000000LL, c); },
         "equipitems",
         {Int("type", 1), Long("invenid", 5000000000LL)},
         true},
        {"ItemCombine",
         [](auto c) { ItemCombine::SendPacket(4, 9, c); },
         "itemcombine",
         {Long("invenkey1", 4), Long("invenkey2", 9)},
         true},
        {"SellItem", [](auto c) { SellItem::SendPacket(6, c); }, "sell_item", {Long("invenid", 6)}, true},
        {"BuyItem",
         [](auto c) { BuyItem::SendPacket(kSwordC, 2, c); },
         "addItem",
         {Int("itemkey", kSwordC), Int("count", 2)},
         false},
        {"GachaItem",
         [](auto c) { GachaItem::SendPacket([c](const auto&) { c(); }); },
         "gachaitem",
         {},
         true},
        {"GetUserInfo", [](auto c) { UserDataLoad::GetUserInfo(c); }, "getItem", {}, false},
    };
}

// NetTest is already the fixture base, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class EventFrame : public NetTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventFrame, SendsItsKeyAndAttributesInOrderWithTheirTypes) {
    const EventCase& c = GetParam();
    c.send([] {});
    const auto sent = backend->SentEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].EventKey, c.key);
    EXPECT_EQ(sent[0].Attributes, c.attributes);
    // Nothing waits: the reply has not been handled yet.
    EXPECT_EQ(backend->WaitingCount(), 1u);
    // Deliver has not been called, so a show without its hide is expected here.
    const std::vector<std::string> shown =
        c.loadingImage ? std::vector<std::string>{"show SceneMain/Loading"} : std::vector<std::string>{};
    EXPECT_EQ(shell->calls, shown);
}

TEST_P(EventFrame, ErrorReplyChangesNothingAndSkipsTheCompletion) {
    const EventCase& c = GetParam();
    const auto hero = Own(kHeroItemKey, 1);
    // The ids 4, 9 and 6 match those that the ItemCombine and SellItem rows send, so those events
    // refer to items the player owns.
    Own(kSwordD, 4);
    Own(kSwordD, 9);
    Own(kSwordD, 6);
    // Values other than zero make a reset visible as well as an unwanted reward.
    UserSnapshot before;
    before.gold = 500;
    before.infinitystage = 3;
    before.Apply();
    // Taken before the send, so the later comparison covers whatever the event does to the
    // inventory.
    const auto items = View(GameDocument::Instance().UserItems);

    backend->ScriptEvent(c.key, Web::ScriptedBackend::Error());
    bool completed = false;
    c.send([&] { completed = true; });
    Deliver();

    EXPECT_FALSE(completed);
    EXPECT_EQ(UserSnapshot::Take(), before);
    EXPECT_EQ(View(GameDocument::Instance().UserItems), items);
    // The hide must follow an error as well, or the loading image would stay up after a failed
    // request.
    const std::vector<std::string> calls =
        c.loadingImage ? std::vector<std::string>{"show SceneMain/Loading", "hide SceneMain/Loading"}
                       : std::vector<std::string>{};
    EXPECT_EQ(shell->calls, calls);
}

TEST_P(EventFrame, ScriptDataThatIsNotJSONStopsTheHandling) {
    const EventCase& c = GetParam();
    Own(kHeroItemKey, 1);
    const auto items = View(GameDocument::Instance().UserItems);
    // The text ends inside an open array, so the reply counts as a success but its script data
    // cannot be parsed.
    backend->ScriptEvent(c.key, Web::ScriptedBackend::SuccessText(R"({"GOODS": [)"));
    bool completed = false;
    c.send([&] { completed = true; });
    Deliver();
    // The equip and sell replies never read their script data.
    if (c.key == "equipitems" || c.key == "sell_item") return;
    EXPECT_FALSE(completed);
    // No snapshot was applied in this test, so the default one is also the state before the send.
    EXPECT_EQ(UserSnapshot::Take(), UserSnapshot{});
    EXPECT_EQ(View(GameDocument::Instance().UserItems), items);
}

INSTANTIATE_TEST_SUITE_P(Events, EventFrame, ::testing::ValuesIn(EveryEvent()), CaseName<EventCase>);

// ---- The goods reply

struct GoodsCase {
    std::string name;
    std::string goods; // JSON text
    // The expected result of SetGoods. The three totals below are those left afterwards, also when
    // it stops early and returns false.
    bool complete;
    std::int64_t gold;
    int diamond;
    int ticket;
};

class GoodsReply : public NetTest, public ::testing::WithParamInterface<GoodsCase> {};

TEST_P(GoodsReply, SetsTheTotalsInOrder) {
    const GoodsCase& c = GetParam();
    // Three different starting totals show which one an entry changed; a row with 1, 2 and 3
    // expects no change.
    UserSnapshot before;
    before.gold = 1;
    before.diamond = 2;
    before.infinityticket = 3;
    before.Apply();
    const JSONNode goods = Web::VarnelJSON::Read(c.goods);
    EXPECT_EQ(GameDocument::Instance().SetGoods(goods), c.complete);

    UserSnapshot expected = before;
    expected.gold = c.gold;
    expected.diamond = c.diamond;
    expected.infinityticket = c.ticket;
    EXPECT_EQ(UserSnapshot::Take(), expected);
}

// Key 26 sets gold, 27 diamonds and 33 tickets; other keys are skipped. Entries apply one by one,
// and a bad one stops the rest without undoing earlier ones: in StringCountStops diamonds become
// 15, the text count for gold stops the walk, and tickets stay 3. An object's entries are taken in
// written order, so b gives 4 and then a gives 6. Gold may pass 32 bits, but 3000000000 does not
// fit the diamond count.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodsReply,
    ::testing::Values(
        GoodsCase{"GoldBeyond32Bits", R"([{"itemkey":26,"count":3000000000},{"itemkey":27,"count":15}])",
                  true, 3000000000LL, 15, 3},
        GoodsCase{"StringCountStops",
                  R"([{"itemkey":27,"count":15},{"itemkey":26,"count":"15"},)"
                  R"({"itemkey":33,"count":9}])",
                  false, 1, 15, 3},
        GoodsCase{"OtherKeysAreSkipped", R"([{"itemkey":28,"count":5},{"itemkey":33,"count":9}])", true, 1, 2,
                  9},
        GoodsCase{"LastCountOfAKeyWins", R"([{"itemkey":27,"count":5},{"itemkey":27,"count":8}])", true, 1, 8,
                  3},
        GoodsCase{"ObjectOfEntries", R"({"b":{"itemkey":33,"count":4},"a":{"itemkey":33,"count":6}})", true,
                  1, 2, 6},
        GoodsCase{"DiamondsBeyond32BitsStop", R"([{"itemkey":27,"count":3000000000}])", false, 1, 2, 3},
        GoodsCase{"EntryWithoutCountStops", R"([{"itemkey":26}])", false, 1, 2, 3},
        GoodsCase{"NotAList", R"("none")", false, 1, 2, 3}, GoodsCase{"EmptyList", R"([])", true, 1, 2, 3}),
    CaseName<GoodsCase>);

// A missing GOODS field is not an error: the completion runs and the totals stay as they were.
// Compare BadGoodsSkipTheCompletion, where the field is there but one entry is malformed.
TEST_F(NetTest, ReplyWithoutGoodsStillCompletes) {
    backend->ScriptEvent("rewardgold", Web::ScriptedBackend::Success(JSONNode::object()));
    bool completed = false;
    Web::RewardGold::SendPacket([&] { completed = true; });
    Deliver();
    EXPECT_TRUE(completed);
    EXPECT_EQ(UserSnapshot::Take(), UserSnapshot{});
}

TEST_F(NetTest, BadGoodsSkipTheCompletion) {
    // The first entry is valid and sets gold to 40; the second has no count and stops the
    // handling. The gold stays although the completion is skipped.
    backend->ScriptEvent("setbonusitem", Web::ScriptedBackend::Success(
                                             JSONNode{{"GOODS", {GoodsEntry(26, 40), {{"itemkey", 27}}}}}));
    bool completed = false;
    Web::SetBonusItem::SendPacket(Web::EBonusType::Gold, [&] { completed = true; });
    Deliver();
    EXPECT_FALSE(completed);
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 40);
}

// Two events in flight: replies are handled in arrival order, and the loading image is one show/hide.
TEST_F(NetTest, RepliesAreHandledInArrivalOrder) {
    // Both replies are held under the same key and handed out in the order of the sends: request 1
    // gets 100 and request 2 gets 200.
    backend->ScriptEvent(
        "getgoldfromdiamond",
        Web::ScriptedBackend::Success(JSONNode{{"GOODS", JSONNode::array({GoodsEntry(26, 100)})}}),
        /*held=*/true);
    backend->ScriptEvent(
        "getgoldfromdiamond",
        Web::ScriptedBackend::Success(JSONNode{{"GOODS", JSONNode::array({GoodsEntry(26, 200)})}}),
        /*held=*/true);
    std::vector<int> completed;
    Web::GetGoldFromDiamond::SendPacket(1, [&] { completed.push_back(1); });
    Web::GetGoldFromDiamond::SendPacket(2, [&] { completed.push_back(2); });
    ASSERT_EQ(backend->WaitingCount(), 2u);

    // Releases the second request first; index 0 is still waiting while its reply is handled.
    backend->Release(1);
    Deliver();
    EXPECT_EQ(completed, std::vector<int>{2});
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 200);
    // Each send records a show, but the hide comes with the first reply handled, while request 1
    // is still unanswered.
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"show SceneMain/Loading", "show SceneMain/Loading",
                                                      "hide SceneMain/Loading"}));

    backend->Release(0);
    Deliver();
    EXPECT_EQ(completed, (std::vector<int>{2, 1}));
    // A count replaces the total and is not added to it, so the late reply takes gold from 200
    // back to 100.
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 100);
}

// No reply is scripted for this event, so Deliver finds nothing to handle: the request stays
// waiting, with neither a hide nor a completion.
TEST_F(NetTest, UnansweredRequestKeepsTheLoadingImageUp) {
    bool completed = false;
    Web::SellItem::SendPacket(3, [&] { completed = true; });
    Deliver();
    EXPECT_FALSE(completed);
    EXPECT_EQ(shell->calls, std::vector<std::string>{"show SceneMain/Loading"});
    EXPECT_EQ(backend->WaitingCount(), 1u);
}

} // namespace
} // namespace Varnel::Testing
