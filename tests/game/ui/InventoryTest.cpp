// The inventory grid, its drag-to-combine and the item detail, through taps and drags.
#include "MainScreenFixture.h"
#include "engine/ui/ViewManager.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/ui/ItemInfoUI.h"
#include "game/ui/ItemView.h"

#include <fmt/format.h>

namespace Varnel::Testing {
namespace {

using Web::ScriptedBackend;

// Row keys of the shipped tables: swords 21 (D) 22 (C) 23 (B), vests 28 (D) 29 (C) 30 (B).
constexpr int kSwordD = 21;
constexpr int kSwordC = 22;
constexpr int kSwordB = 23;
constexpr int kVestD = 28;
constexpr int kVestB = 30;

// The index is padded to two digits to match the cell names, so 5 becomes Slot05.
std::string Slot(int index) {
    return fmt::format("Main/Background/Panels/Item/Grid/Slot{:02}", index);
}

class InventoryTest : public MainScreenTest {
protected:
    // Gives one entry per cell, in grid order, with 0 for an empty cell. Items in these tests
    // therefore need ids other than 0.
    std::vector<std::int64_t> ShownIds() const {
        std::vector<std::int64_t> ids;
        for (auto* slot : screens.items->slots)
            ids.push_back(slot->ItemInfo.Value() ? slot->ItemInfo.Value()->invenID : 0);
        return ids;
    }
};

TEST_F(InventoryTest, GridHoldsTwentyCellsSortedByEquipRarityTypeAndLevel) {
    Own(kVestD, 1);
    DataManager::Instance().USER.armor.SetValue(1);
    Own(kSwordC, 2, 1);
    Own(kSwordB, 3, 0);
    Own(kSwordC, 4, 5);
    Own(kVestB, 5, 0); // a B armour after the B weapon
    Own(11, 6);        // the hero is not equipment
    OpenTab("Item");

    ASSERT_EQ(screens.items->slots.size(), 20u);
    // Item 1 leads although it is only a D, because it is equipped. The B items follow, weapon 3
    // before armour 5, then the C swords, level 5 (item 4) before level 1 (item 2). Hero 6 is left
    // out and the other fifteen cells are empty.
    std::vector<std::int64_t> expected{1, 3, 5, 4, 2};
    expected.resize(20, 0);
    EXPECT_EQ(ShownIds(), expected);
    EXPECT_EQ(TextOf(Slot(0) + "/Grade"), "D");
    EXPECT_TRUE(Visible(Slot(0) + "/Equip"));
    EXPECT_EQ(TextOf(Slot(3) + "/Level"), "+5");
    EXPECT_FALSE(Visible(Slot(1) + "/Equip"));
    EXPECT_FALSE(Visible(Slot(5) + "/Level"));
}

TEST_F(InventoryTest, EquippingMovesTheItemToTheFrontWithItsMark) {
    Own(kSwordB, 3);
    Own(kSwordD, 7);
    OpenTab("Item");
    EXPECT_EQ(ShownIds()[0], 3);
    // Changing the equipped id is enough to re-sort the open grid, with no tap on the tab; the
    // frames after it give the grid time to refill.
    DataManager::Instance().USER.weapon.SetValue(7);
    app->RunFrames(2);
    EXPECT_EQ(ShownIds()[0], 7);
    EXPECT_TRUE(Visible(Slot(0) + "/Equip"));
}

TEST_F(InventoryTest, ClosingTheTabClearsNewMarks) {
    auto item = Own(kSwordD, 3);
    item->isNew = true;
    OpenTab("Item");
    EXPECT_TRUE(Visible(Slot(0) + "/New"));
    // Tapping the tab of the open panel closes it, and closing is what clears the flag on the
    // item.
    OpenTab("Item"); // off again
    EXPECT_FALSE(item->isNew);
    // The cell keeps the same record, so it keeps the mark it showed.
    OpenTab("Item");
    EXPECT_TRUE(Visible(Slot(0) + "/New"));
}

struct DropCase {
    const char* name;
    int draggedKey;
    int draggedGrade;
    int targetKey;
    int targetGrade;
    // A value of 1 means the cell of the other item, wherever sorting put it, and not cell 1.
    // Other values from 0 up are plain indexes, such as 7 for a cell that is empty with two items
    // owned.
    int dropOn; // cell index, or -1 outside every cell, -2 the dragged cell itself
    bool sends;
};

class DropTest : public InventoryTest, public ::testing::WithParamInterface<DropCase> {};

// Drags item 10 onto the target and looks at what was sent: one itemcombine naming the dragged
// item first and the target second, or nothing at all.
TEST_P(DropTest, CombinesOnlyMatchingItems) {
    const DropCase& c = GetParam();
    DataManager::Instance().USER.gold.SetValue(100000); // the combine's price is checked before sending
    Own(c.draggedKey, 10, c.draggedGrade);
    Own(c.targetKey, 20, c.targetGrade);
    OpenTab("Item");
    const auto ids = ShownIds();
    // The grid sorts the two items, so the dragged one may be in either of the first two cells. In
    // OtherRarity the C sword sorts ahead of the dragged D sword, which makes from 1 and other 0.
    const int from = ids[0] == 10 ? 0 : 1;
    const int other = 1 - from;
    if (c.dropOn == -1) {
        // Outside the cells there is no view to name as a target, so the drag is made by hand and
        // ends at a bare screen point.
        ASSERT_TRUE(driver->Press(Path(Slot(from))));
        driver->MoveTo({540, 300});
        driver->ReleaseAt({540, 300});
    } else {
        const int to = c.dropOn == -2 ? from : (c.dropOn == 1 ? other : c.dropOn);
        ASSERT_TRUE(driver->Drag(Path(Slot(from)), Path(Slot(to)))) << driver->LastError();
    }
    app->RunFrames(3);
    // The dragged picture must go away whether or not the drop was accepted.
    EXPECT_FALSE(Visible("DragGhost"));
    const auto sent = backend->SentEvents();
    if (c.sends) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].EventKey, "itemcombine");
        // The expected id is wrapped in an EventAttribute as a 64-bit integer so that both sides
        // of the comparison have the same type.
        EXPECT_EQ(sent[0].Attributes[0].Value, (Web::EventAttribute{"invenkey1", std::int64_t{10}}.Value));
        EXPECT_EQ(sent[0].Attributes[1].Value, (Web::EventAttribute{"invenkey2", std::int64_t{20}}.Value));
    } else {
        EXPECT_TRUE(sent.empty());
    }
}

// The refused pairs differ from a match in one respect each: WeaponOnArmour has equal rarity and
// level but another type, OtherLevel differs in grade alone and OtherRarity in row alone.
INSTANTIATE_TEST_SUITE_P(Cases, DropTest,
                         ::testing::Values(DropCase{"SameRowSameLevel", kSwordD, 0, kSwordD, 0, 1, true},
                                           DropCase{"OtherRowSameRarityAndLevel", kSwordB, 2, 23, 2, 1, true},
                                           DropCase{"OwnCell", kSwordD, 0, kSwordD, 0, -2, false},
                                           DropCase{"EmptyCell", kSwordD, 0, kSwordD, 0, 7, false},
                                           DropCase{"OutsideEveryCell", kSwordD, 0, kSwordD, 0, -1, false},
                                           DropCase{"WeaponOnArmour", kSwordB, 2, kVestB, 2, 1, false},
                                           DropCase{"OtherLevel", kSwordD, 0, kSwordD, 1, 1, false},
                                           DropCase{"OtherRarity", kSwordD, 0, kSwordC, 0, 1, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The same tap is made with the tutorial flag on and then off. The letter shown comes from the
// item's row, here B, while the number after LEVEL is the grade it was given, here 2.
TEST_F(InventoryTest, TapOpensTheDetailExceptDuringTheTutorial) {
    Own(kSwordB, 3, 2);
    OpenTab("Item");
    GameDocument::Instance().IsTutorial = true;
    Tap(Slot(0));
    EXPECT_FALSE(Visible("ItemInfo"));
    GameDocument::Instance().IsTutorial = false;
    Tap(Slot(0));
    EXPECT_TRUE(Visible("ItemInfo"));
    EXPECT_EQ(TextOf("ItemInfo/Card/Frame/Grade"), "B");
    EXPECT_EQ(TextOf("ItemInfo/Card/Stats"),
              "LEVEL : 2\nATK : " + std::to_string(screens.itemInfo->ItemInfo.Value()->GetWeaponATK()));
}

class ItemDetailTest : public InventoryTest {
protected:
    // Looks the cell up by id because sorting decides where an item lies. The id must be owned and
    // shown in the grid, or the search runs past the last cell. A failed assertion here ends only
    // this helper, not the test that called it.
    void OpenDetailOf(std::int64_t id) {
        OpenTab("Item");
        const auto ids = ShownIds();
        const auto at = std::find(ids.begin(), ids.end(), id) - ids.begin();
        Tap(Slot(static_cast<int>(at)));
        ASSERT_TRUE(Visible("ItemInfo"));
    }
};

TEST_F(ItemDetailTest, EquipSendsTheTypeAndIdAndItsReplyClosesTheDetail) {
    Own(kVestD, 4);
    OpenDetailOf(4);
    // The reply is held so that the detail can be seen still open between the tap and the answer.
    // Being empty, it leaves the equipped id to come from the request.
    backend->ScriptEvent("equipitems", ScriptedBackend::SuccessText("{}"), /*held=*/true);
    Tap("ItemInfo/Card/Equip");
    EXPECT_TRUE(Visible("ItemInfo")) << "open while the request is out";
    backend->ReleaseAll();
    Settle();
    EXPECT_FALSE(Visible("ItemInfo"));
    EXPECT_EQ(DataManager::Instance().USER.armor.Value(), 4);
    const auto sent = backend->SentEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].EventKey, "equipitems");
    // A vest goes out as type 1, stored as a 32-bit integer, unlike the 64-bit ids of a combine.
    EXPECT_EQ(sent[0].Attributes[0].Value, (Web::EventAttribute{"type", std::int32_t{1}}.Value));
}

// The question box is opened between the equip request and its reply, so the detail is no longer
// on top when the reply arrives. Neither of the two may then be closed.
TEST_F(ItemDetailTest, ALateEquipReplyDoesNotCloseWhatWasOpenedOverTheDetail) {
    Own(kSwordD, 4);
    OpenDetailOf(4);
    backend->ScriptEvent("equipitems", ScriptedBackend::SuccessText("{}"), /*held=*/true);
    Tap("ItemInfo/Card/Equip");
    Tap("ItemInfo/Card/Sell"); // a question box over the detail
    ASSERT_TRUE(YesNoMessage());
    backend->ReleaseAll();
    Settle();
    EXPECT_TRUE(YesNoMessage()) << "the reply closed the box over the detail";
    EXPECT_TRUE(Visible("ItemInfo"));
}

// The refusal is made on the client: the message appears and no request goes out.
TEST_F(ItemDetailTest, SellingTheEquippedItemIsRefused) {
    Own(kSwordD, 4);
    DataManager::Instance().USER.weapon.SetValue(4);
    OpenDetailOf(4);
    Tap("ItemInfo/Card/Sell");
    EXPECT_EQ(OkMessage(), Term("Discard_Error01"));
    EXPECT_TRUE(backend->SentEvents().empty());
}

// Sell is tapped twice, answered No and then Yes. Only the second answer may send an event, and
// SentKeys shows a single sell_item at the end.
TEST_F(ItemDetailTest, SellAsksFirstNoKeepsTheDetailYesSellsAndClosesIt) {
    Own(kSwordD, 4);
    Own(kSwordD, 5);
    OpenDetailOf(5);
    Tap("ItemInfo/Card/Sell");
    EXPECT_EQ(YesNoMessage(), Term("Discard_Error02"));
    Tap("MessageBox_YESNO/Panel/NO");
    EXPECT_FALSE(YesNoMessage());
    EXPECT_TRUE(Visible("ItemInfo"));
    EXPECT_TRUE(backend->SentEvents().empty());

    backend->ScriptEvent("sell_item", ScriptedBackend::SuccessText("{}"));
    Tap("ItemInfo/Card/Sell");
    Tap("MessageBox_YESNO/Panel/YES");
    Settle();
    EXPECT_FALSE(Visible("ItemInfo"));
    EXPECT_EQ(SentKeys(), std::vector<std::string>{"sell_item"});
    EXPECT_FALSE(GameDocument::Instance().UserItems.Contains(5));
    EXPECT_EQ(ShownIds()[1], 0) << "the grid refilled without the sold item";
    // The detail and the box must both have left the navigation history, or a later back key would
    // act on a view that is already closed.
    EXPECT_TRUE(Engine::Views().NavigationHistory().empty());
}

} // namespace
} // namespace Varnel::Testing
