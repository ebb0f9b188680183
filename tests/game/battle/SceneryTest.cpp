// The battle's scenery on the virtual clock: the stage picture and the sky's tint, and the hero's weapon
// following the one worn (with the shipped unit pack, so the skeleton has its weapon slot).
#include "BattleFixture.h"
#include "engine/assets/AssetPack.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/HeroAttachment.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "tables/TableManager.h"

namespace Varnel::Testing {
namespace {

TEST_F(BattleTest, TheSkyFadesToTheStageTintAndHidingSnapsItBack) {
    Build({});
    BackgroundController& background = *field.background;
    EXPECT_FALSE(background.GetNode().ActiveSelf()); // hidden until a stage starts

    // Stage 0's tint is the neutral one: the sky never changes colour.
    background.SetBackground(0);
    for (int frame = 0; frame < 330; ++frame) {
        app.RunFrame();
        ASSERT_EQ(background.SkyColor(), BackgroundController::originalColor) << "frame " << frame;
    }

    // Any stage past the fourth is "stage5" with (255, 100, 130); half-way it is on its way there.
    background.SetBackground(7);
    EXPECT_EQ(background.LookOf(7).picture, "stage5");
    EXPECT_TRUE(background.GetNode().ActiveSelf());
    EXPECT_EQ(background.GetNode().WorldPosition().y, -6.0f);
    app.RunFrames(150);
    const Engine::Color halfway = background.SkyColor();
    EXPECT_GT(halfway.r, BackgroundController::originalColor.r);
    EXPECT_LT(halfway.r, 255);
    EXPECT_LT(halfway.g, BackgroundController::originalColor.g);
    // Each 0.02 s wait ends on the first frame past it: the fade takes longer than 5 s on 60 frames.
    app.RunFrames(400);
    EXPECT_NEAR(background.SkyColor().r, 255, 2);
    EXPECT_NEAR(background.SkyColor().g, 100, 2);
    EXPECT_NEAR(background.SkyColor().b, 130, 2);

    // Hiding mid-fade: the neutral sky at once, and no fade goes on writing.
    background.SetBackground(1);
    app.RunFrames(60);
    background.Hide();
    EXPECT_EQ(background.SkyColor(), BackgroundController::originalColor);
    EXPECT_FALSE(background.GetNode().ActiveSelf());
    app.RunFrames(60);
    EXPECT_EQ(background.SkyColor(), BackgroundController::originalColor);
}

class HeroWeapon : public BattleTest {
protected:
    void SetUp() override {
        std::string error;
        for (const char* name : {"unit", "items", "particle", "background"}) {
            auto pack = Engine::AssetPack::Open(
                std::filesystem::path(FB_PACK_DIR) / (std::string(name) + ".pack"), error);
            ASSERT_TRUE(pack) << error;
            packs.Add(std::move(pack));
        }
        BattleAssets::SetPacks(&packs);
    }
    void TearDown() override { BattleAssets::SetPacks(nullptr); }

    // The region the hero's weapon slot shows, empty for none.
    std::string WeaponRegion() const {
        Engine::Skeleton* skeleton = field.hero->Skeleton()->GetSkeleton();
        if (skeleton == nullptr) return "no skeleton";
        const Engine::Slot* slot = skeleton->FindSlot("weapon");
        return slot != nullptr && slot->attachment ? slot->attachment->region : std::string();
    }
    // Gives the player the item `key` under inventory id `id`.
    static void Own(std::int64_t id, int key) {
        auto item = std::make_shared<ItemTable::Data>(*TableManager::Instance().ItemTable->Get(key));
        item->invenID = id;
        GameDocument::Instance().UserItems.Add(id, item);
    }

    Engine::AssetPackStore packs;
};

TEST_F(HeroWeapon, FollowsTheWornKindAndKeepsTheLastWhenNoneIsWorn) {
    Build({});
    Own(40, 23); // Steel Blade, tablekey 3
    Own(41, 21); // Wooden Sword, tablekey 1
    auto& user = DataManager::Instance().USER;
    user.weapon.SetValue(40);
    EXPECT_EQ(WeaponRegion(), "sword_b"); // tablekey 3: the third pair
    user.weapon.SetValue(41);
    EXPECT_EQ(WeaponRegion(), "sword_d");
    // Taking the weapon off, or wearing an id no longer owned, keeps the last one.
    user.weapon.SetValue(0);
    EXPECT_EQ(WeaponRegion(), "sword_d");
    user.weapon.SetValue(999);
    EXPECT_EQ(WeaponRegion(), "sword_d");
    // The hero dressed again keeps its weapon.
    user.weapon.SetValue(40);
    field.hero->unitData.SetValue(std::make_shared<ItemTable::Data>(*field.hero->unitData.Value()));
    EXPECT_EQ(WeaponRegion(), "sword_b");

    // A pair whose region the atlas lacks empties the slot; an index past the pairs changes nothing.
    auto* attachment = field.hero->GetNode().GetComponent<HeroAttachment>();
    attachment->attachments[1].region = "no_such_region";
    attachment->Apply(1);
    EXPECT_EQ(WeaponRegion(), "");
    attachment->Apply(2);
    EXPECT_EQ(WeaponRegion(), "sword_b");
    attachment->Apply(static_cast<int>(attachment->attachments.size()));
    EXPECT_EQ(WeaponRegion(), "sword_b");
}

} // namespace
} // namespace Varnel::Testing
