// Replies to the item events: equip, combine, sell, draw, and the operators' grant.
#include "NetTestFixture.h"
#include "game/net/BuyItem.h"
#include "game/net/EquipItem.h"
#include "game/net/GachaItem.h"
#include "game/net/ItemCombine.h"
#include "game/net/NetworkBase.h"
#include "game/net/SellItem.h"

#include <functional>

namespace Varnel::Testing {
namespace {

using Testing::PrintTo;

using Web::JSONNode;
using Web::ScriptedBackend;

// Above 2147483647, the largest signed 32-bit value, so gold that passes through an int anywhere
// on its way would come out changed.
constexpr std::int64_t kBigGold = 4000000000LL;

// Adds the same goods to whichever script it gets. A test that afterwards finds gold at 0 knows
// that the reply was dropped before its goods were applied.
JSONNode WithGoods(JSONNode script) {
    script["GOODS"] = {GoodsEntry(kGoldItemKey, kBigGold), GoodsEntry(kDiamondItemKey, 70)};
    return script;
}

// ---- "equipitems"

struct EquipCase {
    std::string name;
    EEquipType type;
    std::string script;
    std::int64_t weapon;
    std::int64_t armor;
};

class EquipReply : public NetTest, public ::testing::WithParamInterface<EquipCase> {};

// The slots start at 2 and 3 and item 8 is sent, so the weapon case must end at 8 and 3 and the
// armour case at 2 and 8. Nothing is owned here: the slot takes the id that was sent without an
// item behind it.
TEST_P(EquipReply, SetsOnlyTheSlotOfTheTypeSent) {
    const EquipCase& c = GetParam();
    UserSnapshot before;
    before.weapon = 2;
    before.armor = 3;
    before.Apply();
    backend->ScriptEvent("equipitems", ScriptedBackend::SuccessText(c.script));
    bool completed = false;
    Web::EquipItem::SendPacket(c.type, 8, [&] { completed = true; });
    Deliver();

    EXPECT_TRUE(completed);
    // Starting from a copy of `before` and changing just the two slots makes the comparison cover
    // the whole record, so a change to any other value fails the test too.
    UserSnapshot expected = before;
    expected.weapon = c.weapon;
    expected.armor = c.armor;
    EXPECT_EQ(UserSnapshot::Take(), expected);
    // The exact list also rules out further calls, such as a toast or a sound.
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"show SceneMain/Loading", "hide SceneMain/Loading"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, EquipReply,
                         ::testing::Values(EquipCase{"Weapon", EEquipType::Weapon, "{}", 8, 3},
                                           EquipCase{"Armor", EEquipType::Armor, "{}", 2, 8},
                                           // The script data is not read.
                                           EquipCase{"ContentDoesNotMatter", EEquipType::Armor,
                                                     R"({"armor": 99, "GOODS": "x"})", 2, 8},
                                           EquipCase{"NotEvenJSON", EEquipType::Weapon, "<html>", 8, 3}),
                         CaseName<EquipCase>);

// ---- "itemcombine"

struct CombineCase {
    std::string name;
    // A function, so that the JSON is built when the test runs and not while the list of cases is
    // put together.
    std::function<JSONNode()> script;
    std::vector<std::string> steps; // completion, hero refresh and gold change, in the order they happen
    std::vector<ItemView> owned;    // besides the hero
};

// Sources: 4 (dragged) and 9, both wooden swords; the reply's entry names another row, which is ignored.
std::vector<CombineCase> CombineCases() {
    const ItemView hero{1, kHeroItemKey, 1, 0, 1, 0, false, 0};
    const ItemView source4{4, kSwordD, 4, 0, 1, 0, false, 0};
    const ItemView source9{9, kSwordD, 9, 0, 1, 0, false, 0};
    // The survivor takes its id and grade from the reply but keeps the key of the sources: an
    // entry of (kSwordC, 9, 1) leaves {9, kSwordD, 9, 1, ...}. In the cases that stop, the goods
    // are not applied either, although each of these scripts carries them.
    return {
        {"KeepsTheDroppedOnId",
         [] {
             return WithGoods({{"SUCCESS", ItemEntry(kSwordC, 9, 1)}});
         },
         {"complete", "refresh", "gold"},
         {hero, {9, kSwordD, 9, 1, 1, 0, false, 0}}},
        {"KeepsTheDraggedId",
         [] {
             return WithGoods({{"SUCCESS", ItemEntry(kSwordC, 4, 1)}});
         },
         {"complete", "refresh", "gold"},
         {hero, {4, kSwordD, 4, 1, 1, 0, false, 0}}},
        {"UndefinedKeepsBothAndAppliesGoods",
         [] {
             // The text "undefined" is a reply of its own kind and not a fault: both swords stay
             // and nothing completes, but the goods still count.
             return WithGoods({{"SUCCESS", "undefined"}});
         },
         {"gold"},
         {hero, source4, source9}},
        // Neither source id: the combined item is not added and the dragged one is gone.
        {"IdOfNeitherSource",
         [] {
             return WithGoods({{"SUCCESS", ItemEntry(kSwordC, 50, 1)}});
         },
         {"complete", "refresh", "gold"},
         {hero, source9}},
        {"MissingSuccessStops", [] { return WithGoods(JSONNode::object()); }, {}, {hero, source4, source9}},
        {"StringGradeStops",
         [] {
             auto entry = ItemEntry(kSwordC, 9, 1);
             // The grade is a string where a number is expected. The reply has to stop before
             // either source is touched, so a half-done combination never shows.
             entry["grade"] = "1";
             return WithGoods({{"SUCCESS", entry}});
         },
         {},
         {hero, source4, source9}},
        {"OtherTextStops",
         [] {
             return WithGoods({{"SUCCESS", "none"}});
         },
         {},
         {hero, source4, source9}},
    };
}

class CombineReply : public NetTest, public ::testing::WithParamInterface<CombineCase> {};

TEST_P(CombineReply, ReplacesOneSourceAndRemovesTheOther) {
    const CombineCase& c = GetParam();
    Own(kHeroItemKey, 1);
    Own(kSwordD, 4);
    Own(kSwordD, 9);
    std::vector<std::string> steps;
    // Skipping the current value keeps the gold of 0 that is already there out of the list, so
    // "gold" stands for a change made by the reply. All three observers write to the one vector,
    // which is what makes their order comparable.
    const auto goldWatch = DataManager::Instance().USER.gold.SubscribeSkipCurrent(
        [&](const std::int64_t&) { steps.push_back("gold"); });
    Web::NetworkViews::SetHeroInfoRefresh([&] { steps.push_back("refresh"); });
    backend->ScriptEvent("itemcombine", ScriptedBackend::Success(c.script()));

    Web::ItemCombine::SendPacket(4, 9, [&] { steps.push_back("complete"); });
    Deliver();

    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(View(GameDocument::Instance().UserItems), c.owned);
    // Each non-empty list of steps contains "gold", so the amount can be checked here. For an
    // empty list the missing "gold" step already shows that it did not change.
    if (!c.steps.empty()) {
        EXPECT_EQ(DataManager::Instance().USER.gold.Value(), kBigGold);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CombineReply, ::testing::ValuesIn(CombineCases()), CaseName<CombineCase>);

// The reply itself is in order and names item 9 with grade 1, but the dragged item 4 is not owned.
// Item 9 must keep grade 0 and gold must stay 0, so the stop comes before both the upgrade and the
// goods.
TEST_F(NetTest, CombineOfAnItemNoLongerOwnedStops) {
    Own(kSwordD, 9);
    backend->ScriptEvent("itemcombine",
                         ScriptedBackend::Success(WithGoods({{"SUCCESS", ItemEntry(kSwordD, 9, 1)}})));
    bool completed = false;
    Web::ItemCombine::SendPacket(4, 9, [&] { completed = true; });
    Deliver();
    EXPECT_FALSE(completed);
    EXPECT_EQ(View(GameDocument::Instance().UserItems),
              (std::vector<ItemView>{{9, kSwordD, 9, 0, 1, 0, false, 0}}));
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), 0);
}

// ---- "sell_item"

TEST_F(NetTest, SellRemovesTheItemEvenWhenEquippedAndNeverCompletes) {
    Own(kHeroItemKey, 1);
    Own(kSwordD, 2);
    Own(kVestD, 3);
    UserSnapshot before;
    before.weapon = 2;
    before.armor = 3;
    before.gold = 5;
    before.Apply();
    backend->ScriptEvent("sell_item", ScriptedBackend::Success(WithGoods(JSONNode::object())));
    backend->ScriptEvent("sell_item", ScriptedBackend::Success(JSONNode::object()));
    bool completed = false;
    Web::SellItem::SendPacket(2, [&] { completed = true; });
    // An id that is not owned changes nothing.
    Web::SellItem::SendPacket(42, [&] { completed = true; });
    Deliver();

    EXPECT_FALSE(completed);
    // Gold is still 5 although the first reply carries 4000000000, so a sale does not apply the
    // goods. The weapon slot still holds 2, the id of the item just sold: selling does not clear
    // it.
    EXPECT_EQ(UserSnapshot::Take(), before);
    std::vector<std::int64_t> owned;
    for (const auto& item : View(GameDocument::Instance().UserItems))
        owned.push_back(item.id);
    EXPECT_EQ(owned, (std::vector<std::int64_t>{1, 3}));
}

// ---- "gachaitem"

struct GachaCase {
    std::string name;
    std::function<JSONNode()> script;
    bool completes;
    std::vector<ItemView> owned;
    std::int64_t gold;
};

// Item 5 is held from the start. Unlike a combination, a draw takes the key from the reply, and
// only the drawn item is marked as new. "undefined" stops here before the goods, where a
// combination would still apply them.
std::vector<GachaCase> GachaCases() {
    const ItemView held{5, kSwordD, 5, 0, 1, 0, false, 0};
    return {
        {"NewItemIsMarkedAndOwned",
         [] {
             return WithGoods({{"SUCCESS", ItemEntry(kVestD, 6, 2)}});
         },
         true,
         {held, {6, kVestD, 6, 2, 1, 0, true, 0}},
         kBigGold},
        {"IdAlreadyOwnedStopsBeforeTheGoods",
         [] {
             return WithGoods({{"SUCCESS", ItemEntry(kVestD, 5, 2)}});
         },
         false,
         {held},
         0},
        {"KeyNotInTheTableStops",
         [] {
             return WithGoods({{"SUCCESS", ItemEntry(999, 6)}});
         },
         false,
         {held},
         0},
        {"UndefinedStops",
         [] {
             return WithGoods({{"SUCCESS", "undefined"}});
         },
         false,
         {held},
         0},
        {"MissingSuccessStops", [] { return WithGoods(JSONNode::object()); }, false, {held}, 0},
    };
}

class GachaReply : public NetTest, public ::testing::WithParamInterface<GachaCase> {};

TEST_P(GachaReply, OwnsTheDrawnItemAndHandsOverThatRecord) {
    const GachaCase& c = GetParam();
    Own(kSwordD, 5);
    backend->ScriptEvent("gachaitem", ScriptedBackend::Success(c.script()));
    std::shared_ptr<ItemTable::Data> drawn;
    bool completed = false;
    Web::GachaItem::SendPacket([&](const std::shared_ptr<ItemTable::Data>& item) {
        completed = true;
        drawn = item;
    });
    Deliver();

    EXPECT_EQ(completed, c.completes);
    EXPECT_EQ(View(GameDocument::Instance().UserItems), c.owned);
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), c.gold);
    // Compares addresses and not contents: the callback must get the very record stored under its
    // id, so that later changes to one are seen in the other.
    if (completed) {
        const auto* owned = GameDocument::Instance().UserItems.Find(drawn->invenID);
        ASSERT_TRUE(owned);
        EXPECT_EQ(owned->get(), drawn.get());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GachaReply, ::testing::ValuesIn(GachaCases()), CaseName<GachaCase>);

// ---- "addItem"

TEST_F(NetTest, GrantTakesTheKeySentAndReplacesAnItemUnderItsId) {
    Own(kSwordD, 5);
    // The first reply reuses id 5 and replaces the sword there, the second brings id 8 and adds an
    // item. Both entries name kVestD while kSwordC was sent, and the key sent wins; grade and id
    // come from the reply. Only the first carries goods, which accounts for the gold.
    backend->ScriptEvent("addItem",
                         ScriptedBackend::Success(WithGoods({{"SUCCESS", ItemEntry(kVestD, 5, 3)}})));
    backend->ScriptEvent("addItem", ScriptedBackend::Success({{"SUCCESS", ItemEntry(kVestD, 8)}}));
    bool completed = false;
    Web::BuyItem::SendPacket(kSwordC, 1, [&] { completed = true; });
    Web::BuyItem::SendPacket(kSwordC, 1, [&] { completed = true; });
    Deliver();

    EXPECT_FALSE(completed);
    EXPECT_EQ(
        View(GameDocument::Instance().UserItems),
        (std::vector<ItemView>{{5, kSwordC, 5, 3, 1, 0, false, 0}, {8, kSwordC, 8, 0, 1, 0, false, 0}}));
    EXPECT_EQ(DataManager::Instance().USER.gold.Value(), kBigGold);
    // Unlike equipping, a grant shows no loading screen and no toast.
    EXPECT_EQ(shell->calls, std::vector<std::string>{});
}

} // namespace
} // namespace Varnel::Testing
