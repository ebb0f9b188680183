// The item events: equip, combine, sell, draw and the operators' item grant, with their refusals.
// A new account owns the hero (id 1), a worn D weapon (2), a worn D armour (3) and two D weapons (4, 5).
#include "ReplyChecks.h"
#include "RulesFixture.h"

#include <functional>
#include <gmock/gmock.h>
#include <set>

namespace GameServer::Test {
namespace {

using nlohmann::json;
using testing::ElementsAre;

// These ids hold for a freshly created account, whose items are numbered from 1.
constexpr std::int64_t kHero = 1, kWornWeapon = 2, kWornArmor = 3, kSpareA = 4, kSpareB = 5;

class ItemRulesTest : public RulesFixture {};

// A new account has 1,000 gold and combining two level-0 items costs 500, so half of it is left.
TEST_P(ItemRulesTest, TheStartingGoodsPayForTheTutorialCombine) {
    const json reply = Event("itemcombine", {{"invenkey1", kSpareA}, {"invenkey2", kSpareB}});
    ExpectItemEntry(reply["SUCCESS"]);
    // Neither item is worn, so the result keeps the id of the first and the second is used up. The
    // item key stays 21; only the grade rises, from 0 to 1.
    EXPECT_EQ(reply["SUCCESS"]["invenkey"], kSpareA);
    EXPECT_EQ(reply["SUCCESS"]["itemkey"], 21);
    EXPECT_EQ(reply["SUCCESS"]["grade"], 1);
    EXPECT_EQ(GoodsOf(reply), (std::map<std::int64_t, std::int64_t>{{26, 500}, {27, 100}, {33, 5}}));

    const PlayerState state = State();
    EXPECT_EQ(state.items.at(kSpareA).grade, 1);
    EXPECT_FALSE(state.items.contains(kSpareB));
    EXPECT_EQ(state.record.gold, 500);
}

TEST_P(ItemRulesTest, CombineRefusesItemsThatDoNotMatch) {
    struct Case {
        const char* what;
        // A function and not a plain pair, so that an item a case needs is given only when that
        // case runs, on the player of this test.
        std::function<std::pair<std::int64_t, std::int64_t>()> pair;
    };
    // Each pair breaks one condition of a valid combine. Against the spare weapon (key 21, level
    // 0), 22 differs in rarity, 28 in kind, and the last item only in its level.
    const Case cases[] = {
        {"the same item twice",
         [] {
             return std::pair{kSpareA, kSpareA};
         }},
        {"an item not owned",
         [] {
             return std::pair{kSpareA, std::int64_t{999}};
         }},
        {"the hero",
         [] {
             return std::pair{kHero, kSpareA};
         }},
        {"another rarity",
         [&] {
             return std::pair{kSpareA, Give(22)};
         }},
        {"a weapon and an armour",
         [&] {
             return std::pair{kSpareA, Give(28)};
         }},
        {"another owned level",
         [&] {
             return std::pair{kSpareA, Give(21, 1)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called once per case, since another call would give another item with another id.
        const auto [first, second] = c.pair();
        ExpectRefused("itemcombine", {{"invenkey1", first}, {"invenkey2", second}});
    }
}

TEST_P(ItemRulesTest, CombineWithTooLittleGoldGrantsNothing) {
    // One gold short of the price.
    Set({.gold = 499});
    const PlayerState before = State();
    const json reply = Event("itemcombine", {{"invenkey1", kSpareA}, {"invenkey2", kSpareB}});
    // Too little gold is answered with "undefined" and the unchanged goods, not with a refusal as
    // for a pair that does not match.
    EXPECT_EQ(reply["SUCCESS"], "undefined");
    EXPECT_EQ(GoodsOf(reply)[26], 499);
    // Compares the whole inventory, so a raised grade or a lost item would both show.
    EXPECT_EQ(State().items, before.items);
}

TEST_P(ItemRulesTest, CombineKeepsTheWornItemInItsSlot) {
    // Dropped onto the worn weapon: the result takes the worn id, so the slot still names it.
    json reply = Event("itemcombine", {{"invenkey1", kSpareA}, {"invenkey2", kWornWeapon}});
    EXPECT_EQ(reply["SUCCESS"]["invenkey"], kWornWeapon);
    PlayerState state = State();
    EXPECT_EQ(state.record.weapon, kWornWeapon);
    EXPECT_EQ(state.items.at(kWornWeapon).grade, 1);
    EXPECT_FALSE(state.items.contains(kSpareA));

    // Dragged from the worn weapon: the first item's id is kept anyway.
    const std::int64_t levelOne = Give(21, 1);
    Set({.gold = 1000}); // a level-1 pair costs twice the level-0 price
    // Now the worn weapon comes first. Together with the call above, this shows that the worn id
    // survives in either position.
    reply = Event("itemcombine", {{"invenkey1", kWornWeapon}, {"invenkey2", levelOne}});
    EXPECT_EQ(reply["SUCCESS"]["invenkey"], kWornWeapon);
    EXPECT_EQ(reply["SUCCESS"]["grade"], 2);
    state = State();
    EXPECT_FALSE(state.items.contains(levelOne));
    EXPECT_EQ(state.record.weapon, kWornWeapon);
}

TEST_P(ItemRulesTest, EquipChecksOwnershipAndSlot) {
    // A successful equip answers with an empty object, so its effect has to be read from the
    // state.
    EXPECT_EQ(Event("equipitems", {{"type", 0}, {"invenid", kSpareA}}), json::object());
    EXPECT_EQ(State().record.weapon, kSpareA);
    const std::int64_t armour = Give(29);
    Event("equipitems", {{"type", 1}, {"invenid", armour}});
    EXPECT_EQ(State().record.armor, armour);

    // By now the spare weapon and the new armour are worn, each in its own slot; sending them or
    // others to a wrong place must be refused.
    const std::pair<std::int64_t, std::int64_t> refused[] = {
        {1, kSpareB}, // a weapon in the armour slot
        {0, armour},  // an armour in the weapon slot
        {0, kHero},   // not equipment
        {0, 999},     // not owned
        {2, kSpareB}, // no such slot
    };
    for (const auto& [type, invenId] : refused) {
        SCOPED_TRACE(testing::Message() << "type " << type << " invenid " << invenId);
        ExpectRefused("equipitems", {{"type", type}, {"invenid", invenId}});
    }
}

TEST_P(ItemRulesTest, SellDiscardsAnItemForNothing) {
    // Counted beforehand because the starting goods have already written entries.
    const std::size_t ledger = _service->Store().LoadLedger(_accountId).size();
    EXPECT_EQ(Event("sell_item", {{"invenid", kSpareA}}), json::object());
    EXPECT_FALSE(State().items.contains(kSpareA));
    // Selling moves no goods, so it must add no ledger entry.
    EXPECT_EQ(_service->Store().LoadLedger(_accountId).size(), ledger);

    // Worn pieces, the hero and an unknown id cannot be sold. 999 is spelled as std::int64_t
    // because a braced list in a loop needs a single type.
    for (std::int64_t invenId : {kWornWeapon, kWornArmor, kHero, std::int64_t{999}}) {
        SCOPED_TRACE(invenId);
        ExpectRefused("sell_item", {{"invenid", invenId}});
    }
}

TEST_P(ItemRulesTest, DrawNeedsItsPriceAndRoom) {
    // The limit is 20 pieces, not counting the hero. With 15 extra there are 19 and room for one;
    // with 16 there are 20 and none. The two refusals have separate causes: 79 diamonds miss the
    // price of 80 with room to spare, while 500 would pay but there is no room.
    struct Case {
        std::int64_t diamonds;
        int extraItems; // beyond the four starting pieces
        bool granted;
    };
    int player = 0;
    for (const Case& c : {Case{80, 15, true}, Case{79, 0, false}, Case{500, 16, false}}) {
        SCOPED_TRACE(testing::Message() << c.diamonds << " diamonds, " << 4 + c.extraItems << " pieces");
        // A new account for each case, so items given in one do not fill the inventory of the
        // next.
        NewPlayer("draw-" + std::to_string(player++));
        for (int i = 0; i < c.extraItems; ++i)
            Give(30);
        Set({.diamond = c.diamonds});
        if (!c.granted) {
            ExpectRefused("gachaitem", {});
            continue;
        }
        const json reply = Event("gachaitem");
        ExpectItemEntry(reply["SUCCESS"]);
        const std::int64_t invenId = reply["SUCCESS"]["invenkey"];
        EXPECT_EQ(GoodsOf(reply)[27], c.diamonds - 80);
        // Loaded after the draw, to check that the item in the reply was really stored, under the
        // same id and key and at level 0.
        const PlayerState state = State();
        ASSERT_TRUE(state.items.contains(invenId));
        EXPECT_EQ(state.items.at(invenId).itemKey, reply["SUCCESS"]["itemkey"]);
        EXPECT_EQ(state.items.at(invenId).grade, 0);
    }
}

TEST_P(ItemRulesTest, DrawRarityFollowsTheConfiguredWeights) {
    ServerConfig config = TestConfig();
    // With every other weight at zero the outcome is certain in rarity, so the test does not
    // depend on luck.
    config.economy.drawWeights = {0, 0, 0, 0, 1}; // S only
    Restart(config);
    // Pays exactly five draws of 80.
    Set({.diamond = 400});
    // Either S item may come up, and five draws need not show both, so the check is only that
    // nothing else appears.
    std::set<std::int64_t> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.insert(Event("gachaitem")["SUCCESS"]["itemkey"].get<std::int64_t>());
    for (std::int64_t key : drawn)
        EXPECT_TRUE(key == 25 || key == 32) << key;
}

TEST_P(ItemRulesTest, AddItemIsOffUnlessConfigured) {
    // Switched off, the event is answered as forbidden, which is a different error from the
    // refusal of a bad request below.
    ExpectRefused("addItem", {{"itemkey", 25}, {"count", 1}}, EServiceError::Forbidden);

    ServerConfig config = TestConfig();
    config.economy.addItemEnabled = true;
    // A service takes its configuration when it is made, so the setting needs a new one; the
    // player carries on in the same database.
    Restart(config);
    const json reply = Event("addItem", {{"itemkey", 25}, {"count", 1}});
    ExpectItemEntry(reply["SUCCESS"]);
    EXPECT_EQ(reply["SUCCESS"]["itemkey"], 25);
    // Looked up by the id from the reply, which ties the answer to the stored item.
    EXPECT_EQ(State().items.at(reply["SUCCESS"]["invenkey"]).itemKey, 25);
    ExpectRefused("addItem", {{"itemkey", 26}, {"count", 1}}); // goods are no item
    // The same item with a count of 1 was granted above, so the count alone causes this refusal.
    ExpectRefused("addItem", {{"itemkey", 25}, {"count", 2}});
}

INSTANTIATE_TEST_SUITE_P(Stores, ItemRulesTest, testing::Values(EStoreKind::Sqlite, EStoreKind::Postgres),
                         StoreKindName);

} // namespace
} // namespace GameServer::Test
