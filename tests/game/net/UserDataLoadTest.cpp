// The user-data load "getItem": what each reply fills in, in which order, and where a faulty reply stops.
#include "game/net/UserDataLoad.h"

#include "NetTestFixture.h"
#include "game/state/ItemTableGameRules.h"

#include <functional>

namespace Varnel::Testing {
namespace {

using Testing::PrintTo;

using Web::JSONNode;

// Above the signed 32-bit limit of 2147483647, so it survives only if gold stays 64 bits wide
// throughout the load.
constexpr std::int64_t kBigGold = 3000000000LL;

// A whole reply: hero 1, weapon 2 (equipped), armour 3 (equipped), and the three currencies.
JSONNode FullReply() {
    // Currencies alternate with items: hero, gold, sword, diamonds, vest, tickets. The load works
    // through the list in this order, so a case that stops at a given entry shows by the
    // currencies and ids already set how far it came. Among the members after the list, hp and
    // armor are text and the others are not, as both forms of a number are accepted there.
    return JSONNode{
        {"item",
         {ItemEntry(kHeroItemKey, 1), GoodsEntry(kGoldItemKey, kBigGold), ItemEntry(kSwordD, 2, 4),
          GoodsEntry(kDiamondItemKey, 50), ItemEntry(kVestD, 3, 1), GoodsEntry(kTicketItemKey, 5)}},
        {"hp", "12"},
        {"atk", 3},
        {"mode", 2},
        {"stage", 6},
        {"infinitystage", 7},
        {"weapon", 2},
        {"armor", "3"},
        {"atktime", 1700000000000LL},
        {"hptime", 0},
        {"initpayment", 1},
        {"bonusdiamond", 4},
        {"rank", JSONNode{{"data", JSONNode::array({JSONNode{{"rank", 0}}})}}},
    };
}

// Non-zero currencies and rank make a member that was left alone differ from one that was set to
// 0.
UserSnapshot Prior() {
    UserSnapshot u;
    u.gold = 10;
    u.diamond = 20;
    u.infinityticket = 30;
    u.rank = 9;
    return u;
}

// Everything of FullReply after "item", in the order the load sets it.
void SetRecordMembers(UserSnapshot& u) {
    u.hp = 12;
    u.atk = 3;
    u.mode = 2;
    u.stage = 6;
    u.infinitystage = 7;
    u.weapon = 2;
    u.armor = 3;
    u.atktime = 1700000000000LL;
    u.hptime = 0;
    // Comes from the reply member "initpayment", which is 1 in FullReply.
    u.admove = 1;
    u.bonusdiamond = 4;
}

void SetGoodsOfFullReply(UserSnapshot& u) {
    u.gold = kBigGold;
    u.diamond = 50;
    u.infinityticket = 5;
}

struct LoadCase {
    std::string name;
    std::function<void(JSONNode&)> edit;
    bool completes;
    std::function<void(UserSnapshot&)> expect; // applied to Prior()
    // Item 77, owned before the load, is in none of these lists: the old items are cleared even
    // when the load stops later.
    std::vector<std::int64_t> owned;
};

std::vector<LoadCase> LoadCases() {
    const std::vector<std::int64_t> all{1, 2, 3};
    return {
        {"WholeReply", [](JSONNode&) {}, true,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
             u.rank = 1; // first entry's rank 0, counted from 1
         },
         all},
        {"NumbersAsNumbers",
         [](JSONNode& r) {
             r["hp"] = 12;
             r["armor"] = 3;
         },
         true,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
             u.rank = 1;
         },
         all},
        {"FirstFloorHasNoRank",
         [](JSONNode& r) {
             r["infinitystage"] = 1;
             r.erase("rank");
         },
         true,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
             u.infinitystage = 1;
             // On floor 1 the rank is set to 0 without looking at the reply, so the missing "rank"
             // is no fault and the earlier 9 does not remain.
             u.rank = 0;
         },
         all},
        {"FirstFloorIgnoresARank", [](JSONNode& r) { r["infinitystage"] = "1"; }, true,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
             u.infinitystage = 1;
             u.rank = 0;
         },
         all},
        {"ItemsAsAnObject",
         [](JSONNode& r) {
             // The member names e0 to e5 carry no meaning; the load takes the values in the order
             // they were inserted.
             JSONNode items = JSONNode::object();
             int n = 0;
             for (const auto& entry : r["item"])
                 items["e" + std::to_string(n++)] = entry;
             r["item"] = items;
         },
         true,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
             u.rank = 1;
         },
         all},
        {"NoItemsKeepsTheCurrencies",
         [](JSONNode& r) {
             r.erase("item");
             r["weapon"] = 0;
             r["armor"] = 0;
         },
         true,
         [](UserSnapshot& u) {
             // Must come before the lines below, since it sets weapon 2 and armor 3. With no item
             // list the currencies keep 10, 20 and 30, but the player's old items still go.
             SetRecordMembers(u);
             u.weapon = 0;
             u.armor = 0;
             u.rank = 1;
         },
         {}},
        // Inside an entry only a JSON number converts.
        {"StringCountInAGoodsEntryStops",
         [](JSONNode& r) { r["item"][3]["count"] = "50"; },
         false,
         [](UserSnapshot& u) { u.gold = kBigGold; },
         {1, 2}},
        {"StringInvenkeyStops",
         [](JSONNode& r) { r["item"][2]["invenkey"] = "2"; },
         false,
         [](UserSnapshot& u) { u.gold = kBigGold; },
         {1}},
        {"UnknownItemKeyStops",
         [](JSONNode& r) { r["item"][2]["itemkey"] = 99; },
         false,
         [](UserSnapshot& u) { u.gold = kBigGold; },
         {1}},
        {"InventoryIdHeldTwiceStops",
         [](JSONNode& r) { r["item"][4]["invenkey"] = 2; },
         false,
         [](UserSnapshot& u) {
             // The vest, fifth in the list, now claims the sword's id 2. Gold and diamonds came
             // earlier and stay; the tickets come after it and keep 30.
             u.gold = kBigGold;
             u.diamond = 50;
         },
         {1, 2}},
        {"MissingMemberStopsThere", [](JSONNode& r) { r.erase("atk"); }, false,
         [](UserSnapshot& u) {
             // Members are read one at a time: hp is set before the missing atk stops the load,
             // and the later ones keep their old values.
             SetGoodsOfFullReply(u);
             u.hp = 12;
         },
         all},
        {"MemberOutOfRangeStopsThere", [](JSONNode& r) { r["mode"] = 3000000000LL; }, false,
         [](UserSnapshot& u) {
             // 3000000000 is a valid number but does not fit the 32-bit mode, so it is refused
             // rather than cut down.
             SetGoodsOfFullReply(u);
             u.hp = 12;
             u.atk = 3;
         },
         all},
        {"FractionStopsThere", [](JSONNode& r) { r["bonusdiamond"] = 4.5; }, false,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
             // Undoes the 4 set by SetRecordMembers: 4.5 is refused, not rounded, so this last
             // member before the rank keeps the 0 it started with.
             u.bonusdiamond = 0;
         },
         all},
        {"MissingRankStopsAtTheEnd", [](JSONNode& r) { r.erase("rank"); }, false,
         [](UserSnapshot& u) {
             // The rank is read last, so everything else is in place and only the rank keeps its
             // earlier 9.
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
         },
         all},
        {"EmptyRankListStops", [](JSONNode& r) { r["rank"]["data"] = JSONNode::array(); }, false,
         [](UserSnapshot& u) {
             SetGoodsOfFullReply(u);
             SetRecordMembers(u);
         },
         all},
    };
}

class UserDataLoadReply : public NetTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(UserDataLoadReply, FillsTheRecordAndItemsInOrder) {
    const LoadCase& c = GetParam();
    Prior().Apply();
    // Whatever was owned before the load goes.
    Own(kSwordC, 77);
    JSONNode reply = FullReply();
    c.edit(reply);
    backend->ScriptEvent("getItem", Web::ScriptedBackend::Success(reply));

    bool completed = false;
    Web::UserDataLoad::GetUserInfo([&] { completed = true; });
    Deliver();

    EXPECT_EQ(completed, c.completes);
    // A stop is reported, naming where the reply broke.
    EXPECT_EQ(errors.empty(), c.completes);
    UserSnapshot expected = Prior();
    c.expect(expected);
    EXPECT_EQ(UserSnapshot::Take(), expected);
    std::vector<std::int64_t> owned;
    for (const auto& item : View(GameDocument::Instance().UserItems))
        owned.push_back(item.id);
    EXPECT_EQ(owned, c.owned);
    // Goods entries never become owned items, and the load shows no loading image.
    EXPECT_EQ(shell->calls, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, UserDataLoadReply, ::testing::ValuesIn(LoadCases()), CaseName<LoadCase>);

// Checks that the items are made before "weapon" and "armor" are applied. Those two copy their ids
// into the hero, which only works once a hero item exists.
TEST_F(NetTest, UserDataLoadEquipsTheHeroFromTheItemsItJustMade) {
    backend->ScriptEvent("getItem", Web::ScriptedBackend::Success(FullReply()));
    Web::UserDataLoad::GetUserInfo([] {});
    Deliver();

    const auto& items = GameDocument::Instance().UserItems;
    const auto hero = GameDocument::Instance().GetHero();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->weaponInvenid, 2);
    EXPECT_EQ(hero->armorInvenid, 3);
    // A load that stopped early has neither: fail here rather than read through nothing.
    const auto* weapon = items.Find(2);
    const auto* armour = items.Find(3);
    ASSERT_TRUE(weapon && *weapon) << "the worn weapon was not loaded";
    ASSERT_TRUE(armour && *armour) << "the worn armour was not loaded";
    EXPECT_TRUE(IsEquip(**weapon));
    EXPECT_TRUE(IsEquip(**armour));
    // Filled from its entry, with its own copy of the equipment row.
    const auto& sword = **weapon;
    EXPECT_EQ(sword.key, kSwordD);
    EXPECT_EQ(sword.grade, 4);
    ASSERT_TRUE(sword.equipTable);
    // Grade 4 from the entry adds 4 to the attack of the equipment row.
    EXPECT_EQ(sword.GetWeaponATK(), sword.equipTable->atk + 4);
}

// The same equipment ids again reach a hero item that the second load made anew.
TEST_F(NetTest, SecondUserDataLoadEquipsTheNewHeroToo) {
    // One scripted reply for each of the two loads. Both carry weapon 2 and armor 3, and setting a
    // value already held notifies nobody, so the copy into the new hero cannot rest on a changed
    // id alone.
    backend->ScriptEvent("getItem", Web::ScriptedBackend::Success(FullReply()));
    backend->ScriptEvent("getItem", Web::ScriptedBackend::Success(FullReply()));
    Web::UserDataLoad::GetUserInfo([] {});
    Deliver();
    const auto firstHero = GameDocument::Instance().GetHero();
    Web::UserDataLoad::GetUserInfo([] {});
    Deliver();

    const auto hero = GameDocument::Instance().GetHero();
    ASSERT_TRUE(hero);
    EXPECT_NE(hero, firstHero);
    EXPECT_EQ(hero->weaponInvenid, 2);
    EXPECT_EQ(hero->armorInvenid, 3);
}

TEST_F(NetTest, UserDataLoadThatIsNotScriptDataKeepsTheOwnedItems) {
    Own(kSwordC, 77);
    // Valid JSON, but a list and not an object with members. It is refused before the old items
    // are cleared, unlike a fault found further into a proper reply.
    backend->ScriptEvent("getItem", Web::ScriptedBackend::SuccessText("[1, 2]"));
    bool completed = false;
    Web::UserDataLoad::GetUserInfo([&] { completed = true; });
    Deliver();
    EXPECT_FALSE(completed);
    EXPECT_EQ(GameDocument::Instance().UserItems.Count(), 1u);
}

TEST_F(NetTest, SetitemsAppliesOneEntry) {
    EXPECT_TRUE(Web::UserDataLoad::Setitems(GoodsEntry(kTicketItemKey, 7)));
    EXPECT_TRUE(Web::UserDataLoad::Setitems(ItemEntry(kSwordD, 5)));
    // Id 5 is already owned from the line above, so the entry is refused and the count stays at 1.
    EXPECT_FALSE(Web::UserDataLoad::Setitems(ItemEntry(kSwordD, 5)));
    // Item keys inside an entry must be JSON numbers; as text the entry is refused and the
    // diamonds stay at 0.
    EXPECT_FALSE(Web::UserDataLoad::Setitems(JSONNode{{"itemkey", "27"}, {"count", 1}}));
    EXPECT_EQ(DataManager::Instance().USER.infinityticket.Value(), 7);
    EXPECT_EQ(DataManager::Instance().USER.diamond.Value(), 0);
    EXPECT_EQ(GameDocument::Instance().UserItems.Count(), 1u);
}

} // namespace
} // namespace Varnel::Testing
