// Replies to the progress and reward events: stage clear, infinity clear, stat upgrade, buff, and the events
// that carry only goods.
#include "NetTestFixture.h"
#include "game/net/ClearInfinityStage.h"
#include "game/net/ClearStage.h"
#include "game/net/GetGoldFromDiamond.h"
#include "game/net/RewardGold.h"
#include "game/net/RewardTicket.h"
#include "game/net/SetBonusItem.h"
#include "game/net/SetBuff.h"
#include "game/net/StatUpgrade.h"

#include <functional>

namespace Varnel::Testing {
namespace {

using Testing::PrintTo;

using Web::JSONNode;
using Web::ScriptedBackend;

// Above the 32-bit maximum of 2147483647, so gold cut to an int anywhere on its way into the
// record fails the comparison.
constexpr std::int64_t kBigGold = 5000000000LL;
// Compared as a whole, so both the order and the absence of further shell calls are checked.
const std::vector<std::string> kNextStepToast{"show SceneMain/Loading", "hide SceneMain/Loading",
                                              "toast open_nextstep", "show SceneMain/Toast", "sound Toast"};
const std::vector<std::string> kNoToast{"show SceneMain/Loading", "hide SceneMain/Loading"};

// ---- "clearstage"

struct ClearStageCase {
    std::string name;
    int sentStage;
    // Builds the reply when the test runs, which lets a case start from a full reply and erase or
    // add a part.
    std::function<JSONNode()> script;
    bool completes;
    // Expected in the map's order, with the gold entry after the items.
    std::vector<ItemView> won;       // GetItems
    std::vector<std::int64_t> owned; // UserItems ids
    int mode;                        // player record after the reply
    int stage;
    std::vector<std::string> shellCalls;
    std::vector<std::string> analytics;
    // Whether the record's gold became kBigGold. It stays 0 when the reply stops early, even if a
    // gold entry was already won.
    bool goodsApplied;
};

// A full reply whose mode is a number and whose stage is text, so both forms are read in one go.
// The two parameters are the parts the cases vary: success may be a list, the text "undefined" or
// something invalid, and gold a number or text.
JSONNode StageReply(JSONNode success, JSONNode gold) {
    return JSONNode{{"SUCCESS", std::move(success)},
                    {"GOLD", std::move(gold)},
                    {"mode", 3},
                    {"stage", "11"},
                    {"GOODS", JSONNode::array({GoodsEntry(kGoldItemKey, kBigGold)})}};
}

// The player stands at stage 7 of mode 2 and already owns item 40 only when a case says so.
std::vector<ClearStageCase> ClearStageCases() {
    const ItemView wonSword{40, kSwordD, 40, 0, 1, 3, true, 0};
    const ItemView wonVest{41, kVestD, 41, 0, 1, 3, true, 0};
    // The GOLD amount shows up under id 0 in getItemCount, while count and level stay 0 and the
    // entry is not marked new.
    const ItemView wonGold{0, kGoldItemKey, 0, 0, 0, 0, false, 300};
    // Braces around two objects make a JSON array. A single entry needs JSONNode::array, because
    // braces around one value may copy it instead of wrapping it.
    const auto two = [] { return JSONNode{ItemEntry(kSwordD, 40, 0, 1, 3), ItemEntry(kVestD, 41, 0, 1, 3)}; };
    // The toast and this event are expected when exactly two items arrive and the stage sent is
    // the player's current one, here 7. Sending stage 5, or winning one or three items, gives
    // neither.
    const std::vector<std::string> unlock{"unlock_achievement achievement_id=7"};
    // Each owned list starts with 1, the hero the test adds before sending.
    return {
        {.name = "TwoItemsOpenTheNextStage",
         .sentStage = 7,
         .script = [=] { return StageReply(two(), 300); },
         .completes = true,
         .won = {wonSword, wonVest, wonGold},
         .owned = {1, 40, 41},
         .mode = 3,
         .stage = 11,
         .shellCalls = kNextStepToast,
         .analytics = unlock,
         .goodsApplied = true},
        {.name = "GoldAsText",
         .sentStage = 7,
         .script = [=] { return StageReply(two(), "300"); },
         .completes = true,
         .won = {wonSword, wonVest, wonGold},
         .owned = {1, 40, 41},
         .mode = 3,
         .stage = 11,
         .shellCalls = kNextStepToast,
         .analytics = unlock,
         .goodsApplied = true},
        {.name = "TwoItemsOfAnEarlierStage",
         .sentStage = 5,
         .script = [=] { return StageReply(two(), 300); },
         .completes = true,
         .won = {wonSword, wonVest, wonGold},
         .owned = {1, 40, 41},
         .mode = 3,
         .stage = 11,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = true},
        {.name = "OneItem",
         .sentStage = 7,
         .script = [] { return StageReply(JSONNode::array({ItemEntry(kSwordD, 40, 0, 1, 3)}), 300); },
         .completes = true,
         .won = {wonSword, wonGold},
         .owned = {1, 40},
         .mode = 3,
         .stage = 11,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = true},
        {.name = "ThreeItems",
         .sentStage = 7,
         .script =
             [=] {
                 JSONNode items = two();
                 // Uses the default count 1 and level 0, hence the different level in the expected
                 // view.
                 items.push_back(ItemEntry(kSwordC, 42));
                 return StageReply(items, 300);
             },
         .completes = true,
         .won = {wonSword, wonVest, {42, kSwordC, 42, 0, 1, 0, true, 0}, wonGold},
         .owned = {1, 40, 41, 42},
         .mode = 3,
         .stage = 11,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = true},
        {.name = "UndefinedWithoutGold",
         .sentStage = 7,
         .script = [] { return StageReply("undefined", 0); },
         .completes = true,
         .won = {},
         .owned = {1},
         .mode = 2,
         .stage = 7,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = true},
        {.name = "UndefinedWithGold",
         .sentStage = 7,
         .script = [] { return StageReply("undefined", 300); },
         .completes = true,
         .won = {wonGold},
         .owned = {1},
         .mode = 2,
         .stage = 7,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = true},
        {.name = "MissingGoldStopsFirst",
         .sentStage = 7,
         .script =
             [=] {
                 JSONNode reply = StageReply(two(), 300);
                 // Both items are still in the reply, yet none is won or owned: GOLD is read
                 // before the items are.
                 reply.erase("GOLD");
                 return reply;
             },
         .completes = false,
         .won = {},
         .owned = {1},
         .mode = 2,
         .stage = 7,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = false},
        // The second entry of the same id counts into the won item, then cannot be owned twice.
        {.name = "SameIdTwiceStops",
         .sentStage = 7,
         .script =
             [] {
                 // The won item keeps count 1 from the first entry, and getItemCount becomes 2,
                 // the count of the second. The stop comes before the gold entry, the mode and the
                 // goods.
                 return StageReply({ItemEntry(kSwordD, 40, 0, 1, 3), ItemEntry(kSwordD, 40, 0, 2, 3)}, 300);
             },
         .completes = false,
         .won = {{40, kSwordD, 40, 0, 1, 3, true, 2}},
         .owned = {1, 40},
         .mode = 2,
         .stage = 7,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = false},
        {.name = "MissingModeStopsAfterTheItems",
         .sentStage = 7,
         .script =
             [=] {
                 JSONNode reply = StageReply(two(), 300);
                 // Shows how far a reply gets before mode is read: the items, the gold entry, the
                 // toast and the event are done, while mode, stage and goods are not.
                 reply.erase("mode");
                 return reply;
             },
         .completes = false,
         .won = {wonSword, wonVest, wonGold},
         .owned = {1, 40, 41},
         .mode = 2,
         .stage = 7,
         .shellCalls = kNextStepToast,
         .analytics = unlock,
         .goodsApplied = false},
        {.name = "NotAListStops",
         .sentStage = 7,
         .script = [] { return StageReply(5, 300); },
         .completes = false,
         .won = {},
         .owned = {1},
         .mode = 2,
         .stage = 7,
         .shellCalls = kNoToast,
         .analytics = {},
         .goodsApplied = false},
    };
}

class ClearStageReply : public NetTest, public ::testing::WithParamInterface<ClearStageCase> {};

// Puts the player at mode 2, stage 7, sends the clear and delivers the scripted reply. The
// winnings, owned ids, player record, shell calls and analytics are then compared in full, so a
// stopped reply must leave exactly the partial state its case lists.
TEST_P(ClearStageReply, FillsTheWinningsAndTheProgress) {
    const ClearStageCase& c = GetParam();
    Own(kHeroItemKey, 1);
    UserSnapshot before;
    before.mode = 2;
    before.stage = 7;
    before.Apply();
    // Has to be scripted before SendPacket, which asks the backend for this event.
    backend->ScriptEvent("clearstage", ScriptedBackend::Success(c.script()));
    bool completed = false;
    // Differs from both the starting gold 0 and kBigGold, so a failure tells a completion that did
    // not run from one that ran before the goods.
    std::int64_t goldSeenByCompletion = -1;
    Web::ClearStage::SendPacket(2, c.sentStage, 10, [&] {
        completed = true;
        goldSeenByCompletion = DataManager::Instance().USER.gold.Value();
    });
    // The reply waits in the dispatcher until here. The callback refers to locals of this test, so
    // it must run before they go out of scope.
    Deliver();

    EXPECT_EQ(completed, c.completes);
    // The result screen the completion opens shows the goods: they are in before it runs.
    if (c.completes) {
        EXPECT_EQ(goldSeenByCompletion, kBigGold);
    }
    // The order counts: wonGold has id 0 and still comes last, so the map must iterate in
    // insertion order and not by id.
    EXPECT_EQ(View(GameDocument::Instance().GetItems), c.won);
    std::vector<std::int64_t> owned;
    for (const auto& item : View(GameDocument::Instance().UserItems))
        owned.push_back(item.id);
    EXPECT_EQ(owned, c.owned);
    // Starting from the old record means a field the case does not name must be unchanged.
    UserSnapshot expected = before;
    expected.mode = c.mode;
    expected.stage = c.stage;
    // The record's gold comes from GOODS. The 300 of GOLD is seen in the winnings alone and is not
    // added here.
    if (c.goodsApplied) expected.gold = kBigGold;
    EXPECT_EQ(UserSnapshot::Take(), expected);
    EXPECT_EQ(shell->calls, c.shellCalls);
    EXPECT_EQ(analytics->events, c.analytics);
    // The won and the owned record are one object.
    for (const auto& won : GameDocument::Instance().GetItems) {
        // The gold entry has no owned counterpart under id 0, so it is skipped.
        if (const auto* held = GameDocument::Instance().UserItems.Find(won.key)) {
            EXPECT_EQ(held->get(), won.value.get());
        }
    }
}

// The cases are built when the tests are registered, before any SetUp runs, so they may use
// constants but not loaded tables or the fixture. Their names become part of the test names and
// must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, ClearStageReply, ::testing::ValuesIn(ClearStageCases()),
                         CaseName<ClearStageCase>);

// Two replies that collide with existing entries, one in the owned items and one in the winnings.
// Neither may complete or apply its goods.
TEST_F(NetTest, ClearStageStopsAtAnItemAlreadyOwnedOrASecondGoldEntry) {
    Own(kSwordD, 40);
    backend->ScriptEvent(
        "clearstage", ScriptedBackend::Success(StageReply(JSONNode::array({ItemEntry(kSwordD, 40)}), 300)));
    bool completed = false;
    Web::ClearStage::SendPacket(1, 1, 10, [&] { completed = true; });
    Deliver();
    EXPECT_FALSE(completed);
    // The item enters the winnings before the owned items refuse its id 40.
    EXPECT_EQ(GameDocument::Instance().GetItems.Count(), 1u); // the item, but no gold entry after it

    GameDocument::Instance().GetItems.Clear();
    // Takes id 0, the one the gold entry uses, before the second reply arrives.
    GameDocument::Instance().GetItems.Add(0, std::make_shared<ItemTable::Data>());
    backend->ScriptEvent("clearstage", ScriptedBackend::Success(StageReply("undefined", 300)));
    Web::ClearStage::SendPacket(1, 1, 10, [&] { completed = true; });
    Deliver();
    EXPECT_FALSE(completed);
    const auto* goldEntry = GameDocument::Instance().GetItems.Find(0);
    ASSERT_NE(goldEntry, nullptr) << "the winnings lost the entry that was there";
    // Still 0 and not 300: the existing entry is neither replaced nor added to.
    EXPECT_EQ(goldEntry->get()->getItemCount, 0);
    // Both replies carried kBigGold in GOODS, so 0 shows that neither got that far.
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 0);
}

// ---- "clearinfinity", "statupgrade", "setbuff" and the goods-only events

struct ReplyCase {
    std::string name;
    // Sends the event with the completion it is given. The SetBuff cases drop it, because that
    // call takes none.
    std::function<void(std::function<void()> complete)> send;
    std::string key;
    JSONNode script;
    // Also false for the SetBuff cases, where it says nothing about whether the reply was
    // accepted.
    bool completes;
    std::function<void(UserSnapshot&)> expect; // applied to the record before the reply
};

JSONNode Goods() {
    return JSONNode::array({GoodsEntry(kGoldItemKey, kBigGold), GoodsEntry(kTicketItemKey, 4)});
}

// Must match the counts in Goods. They replace the old values: the record starts with 1 ticket and
// ends with 4, not 5.
void GoodsApplied(UserSnapshot& u) {
    u.gold = kBigGold;
    u.infinityticket = 4;
}

std::vector<ReplyCase> ReplyCases() {
    using namespace Web;
    // Floor 12 is stored before the rank is read, so the cases that stop at the rank still expect
    // 12 while the rank stays 40. One of them sends 2147483647, which has no int successor.
    const auto infinity = [](auto c) { ClearInfinityStage::SendPacket(12, c); };
    // Wraps the rank as the reply nests it, in the first object of a "data" list. Taking a
    // JSONNode allows a number or text.
    const auto rankOf = [](JSONNode rank) {
        return JSONNode{{"data", JSONNode::array({JSONNode{{"rank", rank}}})}};
    };
    return {
        // The floor sent, not the one in the reply.
        {"InfinityRankPlusOne",
         infinity,
         "clearinfinity",
         {{"RANK", rankOf(4)}, {"infinitystage", 30}, {"GOODS", Goods()}},
         true,
         [](UserSnapshot& u) {
             u.infinitystage = 12;
             // The reply counts ranks from 0 and the record from 1, so 4 becomes 5.
             u.rank = 5;
             GoodsApplied(u);
         }},
        {"InfinityRankAsText",
         infinity,
         "clearinfinity",
         {{"RANK", rankOf("0")}},
         true,
         [](UserSnapshot& u) {
             // This reply has no GOODS, yet it completes and leaves gold and tickets alone.
             u.infinitystage = 12;
             u.rank = 1;
         }},
        {"InfinityWithoutRankStops",
         infinity,
         "clearinfinity",
         {{"GOODS", Goods()}},
         false,
         [](UserSnapshot& u) { u.infinitystage = 12; }},
        {"InfinityRankTooLargeStops",
         infinity,
         "clearinfinity",
         {{"RANK", rankOf(2147483647)}},
         false,
         [](UserSnapshot& u) { u.infinitystage = 12; }},
        {"UpgradeAtkNeverReadsHp",
         [](auto c) { StatUpgrade::SendPacket(EStat::ATK, c); },
         "statupgrade",
         {{"atk", 6}, {"GOODS", Goods()}},
         true,
         [](UserSnapshot& u) {
             // The reply has no hp, so reading it would stop the upgrade. The old hp of 7 stays.
             u.atk = 6;
             GoodsApplied(u);
         }},
        {"UpgradeHp",
         [](auto c) { StatUpgrade::SendPacket(EStat::HP, c); },
         "statupgrade",
         {{"hp", "9"}, {"atk", 50}, {"GOODS", Goods()}},
         true,
         [](UserSnapshot& u) {
             // The atk of 50 in the reply must be ignored, so the record keeps 5.
             u.hp = 9;
             GoodsApplied(u);
         }},
        {"UpgradeHpWithoutHpStops",
         [](auto c) { StatUpgrade::SendPacket(EStat::HP, c); },
         "statupgrade",
         {{"atk", 6}, {"GOODS", Goods()}},
         false,
         [](UserSnapshot&) {}},
        {"BuffHpSetsOnlyHptime",
         [](auto) { SetBuff::SendPacket(EStat::HP); },
         "setbuff",
         {{"SUCCESS", 1700000000000LL}},
         false,
         [](UserSnapshot& u) { u.hptime = 1700000000000LL; }},
        {"BuffAtkAsText",
         [](auto) { SetBuff::SendPacket(EStat::ATK); },
         "setbuff",
         {{"SUCCESS", "1700000000000"}, {"GOODS", Goods()}},
         false,
         [](UserSnapshot& u) { u.atktime = 1700000000000LL; }},
        {"BuffWithoutEndTimeStops", [](auto) { SetBuff::SendPacket(EStat::ATK); }, "setbuff",
         JSONNode::object(), false, [](UserSnapshot&) {}},
        {"BonusItem",
         [](auto c) { SetBonusItem::SendPacket(EBonusType::Diamond, c); },
         "setbonusitem",
         {{"GOODS", Goods()}},
         true,
         GoodsApplied},
        {"RewardGold",
         [](auto c) { RewardGold::SendPacket(c); },
         "rewardgold",
         {{"GOODS", Goods()}},
         true,
         GoodsApplied},
        {"RewardTicket",
         [](auto c) { RewardTicket::SendPacket(c); },
         "RewardTicket",
         {{"GOODS", Goods()}},
         true,
         GoodsApplied},
        {"GoldFromDiamond",
         [](auto c) { GetGoldFromDiamond::SendPacket(2, c); },
         "getgoldfromdiamond",
         {{"GOODS", Goods()}},
         true,
         GoodsApplied},
    };
}

class ProgressReply : public NetTest, public ::testing::WithParamInterface<ReplyCase> {};

// One path for all these events: fill the record, script the reply, send, deliver, then compare
// the whole record with the old one as changed by the case's expect.
TEST_P(ProgressReply, ChangesWhatItsReplySays) {
    const ReplyCase& c = GetParam();
    UserSnapshot before;
    // The values are nonzero and differ from each other, so a write to the wrong field or a reset
    // to 0 shows up.
    before.infinitystage = 8;
    before.rank = 40;
    before.atk = 5;
    before.hp = 7;
    before.atktime = 11;
    before.hptime = 22;
    before.infinityticket = 1;
    before.Apply();
    backend->ScriptEvent(c.key, ScriptedBackend::Success(c.script));
    bool completed = false;
    c.send([&] { completed = true; });
    Deliver();

    EXPECT_EQ(completed, c.completes);
    UserSnapshot expected = before;
    c.expect(expected);
    EXPECT_EQ(UserSnapshot::Take(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressReply, ::testing::ValuesIn(ReplyCases()), CaseName<ReplyCase>);

// The ProgressReply cases compare the record alone, so the screen calls of a buff are checked
// here.
TEST_F(NetTest, BuffShowsTheToast) {
    backend->ScriptEvent("setbuff", ScriptedBackend::Success({{"SUCCESS", 99}}));
    Web::SetBuff::SendPacket(EStat::ATK);
    Deliver();
    // The full list also shows that a buff, unlike a stage clear, does not bring up the loading
    // screen.
    EXPECT_EQ(shell->calls,
              (std::vector<std::string>{"toast apply_complete", "show SceneMain/Toast", "sound Toast"}));
}

} // namespace
} // namespace Varnel::Testing
