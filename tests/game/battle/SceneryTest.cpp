// The battle's scenery on the virtual clock: the stage picture and the sky's tint, and the hero's weapon
// following the one worn (with the shipped unit pack, so the skeleton has its weapon slot).
#include "BattleFixture.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/assets/AssetPack.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/HeroAttachment.h"
#include "game/battle/PictureRenderer.h"
#include "game/battle/SkyRenderer.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "tables/TableManager.h"

#include <set>

namespace Varnel::Testing {
namespace {

TEST_F(BattleTest, TheSkyFadesToTheStageTintAndHidingSnapsItBack) {
    Build({});
    BackgroundController& background = *field.background;
    EXPECT_FALSE(background.GetNode().ActiveSelf()); // hidden until a stage starts
    Engine::Node& hall = *field.root->Find("TowerHall");
    EXPECT_TRUE(hall.ActiveSelf());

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
    EXPECT_FALSE(hall.ActiveSelf()); // the scenery covers the tower's hall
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
    EXPECT_TRUE(hall.ActiveSelf());
    app.RunFrames(60);
    EXPECT_EQ(background.SkyColor(), BackgroundController::originalColor);
}

// A 3-pixel-wide picture whose rows have these alphas (one pixel of a row may differ: `odd`).
std::shared_ptr<Engine::Image> Picture(const std::vector<std::uint8_t>& rows, std::uint8_t odd) {
    std::vector<std::uint8_t> pixels;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t a = x == 1 && y == 2 ? odd : rows[y];
            pixels.insert(pixels.end(), {90, 160, 70, a});
        }
    }
    return std::make_shared<Engine::Image>(3, static_cast<int>(rows.size()), std::move(pixels));
}

TEST_F(BattleTest, TheStagePictureDrawsItsSkylineBlendedItsGroundSolidAndNothingClear) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> rows;
        std::uint8_t odd; // row 2's middle pixel
        int clearRows;
        int opaqueFrom;
        std::vector<std::pair<float, float>> drawnRows; // source rows of each quad drawn
    };
    const std::vector<Case> cases = {
        {.name = "sky, skyline, ground",
         .rows = {0, 0, 0, 128, 255, 255},
         .odd = 0,
         .clearRows = 3,
         .opaqueFrom = 4,
         .drawnRows = {{3, 1}, {4, 2}}},
        {.name = "one dot in a clear row",
         .rows = {0, 0, 0, 255, 255, 255},
         .odd = 1,
         .clearRows = 2,
         .opaqueFrom = 3,
         .drawnRows = {{2, 1}, {3, 3}}},
        {.name = "one see-through pixel in the ground",
         .rows = {0, 255, 255, 255},
         .odd = 254,
         .clearRows = 1,
         .opaqueFrom = 3,
         .drawnRows = {{1, 2}, {3, 1}}},
        {.name = "all clear", .rows = {0, 0, 0}, .odd = 0, .clearRows = 3, .opaqueFrom = 3, .drawnRows = {}},
        {.name = "all solid",
         .rows = {255, 255, 255},
         .odd = 255,
         .clearRows = 0,
         .opaqueFrom = 0,
         .drawnRows = {{0, 3}}},
    };
    Build({});
    auto& picture = field.root->CreateChild("Picture").AddComponent<PictureRenderer>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Picture(c.rows, c.odd);
        const auto bands =
            PictureRenderer::BandsOf(*image, Engine::Rect{0, 0, 3, static_cast<float>(c.rows.size())});
        EXPECT_EQ(bands.clearRows, c.clearRows);
        EXPECT_EQ(bands.opaqueFrom, c.opaqueFrom);

        Engine::Sprite sprite;
        sprite.image = image;
        sprite.pixelsPerUnit = 1.0f;
        picture.SetSprite(sprite);
        // One unit is 100 device pixels, y down, the picture in the middle of the screen.
        Engine::DrawList list;
        picture.Draw(Engine::DrawContext{list, Engine::Affine{100, 0, 0, -100, 540, 960}});
        ASSERT_EQ(list.Size(), c.drawnRows.size());
        float bottom = -1.0f;
        for (std::size_t i = 0; i < list.Size(); ++i) {
            const auto& quad = std::get<Engine::DrawQuad>(list.Commands()[i]);
            EXPECT_EQ(quad.source.y, c.drawnRows[i].first);
            EXPECT_EQ(quad.source.height, c.drawnRows[i].second);
            // The bands meet without a gap, each 100 pixels a row.
            if (bottom >= 0.0f) {
                EXPECT_FLOAT_EQ(quad.corners[0].y, bottom);
            }
            EXPECT_FLOAT_EQ(quad.corners[3].y - quad.corners[0].y, 100.0f * c.drawnRows[i].second);
            bottom = quad.corners[3].y;
        }
        // Off the screen nothing is drawn.
        Engine::DrawList aside;
        picture.Draw(Engine::DrawContext{aside, Engine::Affine{100, 0, 0, -100, -1000, 960}});
        EXPECT_EQ(aside.Size(), 0u);
    }
}

TEST_F(BattleTest, TheSkyDrawsNoBandOffTheScreenOrUnderTheGround) {
    Build({});
    auto& sky = field.root->CreateChild("TestSky").AddComponent<SkyRenderer>();
    sky.SetSize(Engine::Vec2{10.0f, 48.0f}); // a band a unit high
    auto drawn = [&](float ty) {
        Engine::DrawList list;
        sky.Draw(Engine::DrawContext{list, Engine::Affine{100, 0, 0, -100, 540, ty}});
        return list.Size();
    };
    // 100 pixels a band: the 1920-pixel screen shows local y -9.6 .. 9.6, the 20 bands from -10 to 10.
    EXPECT_EQ(drawn(960.0f), 20u);
    EXPECT_EQ(drawn(-10000.0f), 0u);
    // Ground up to -4 hides the bands wholly below it; the band from -5 reaches over it and stays.
    sky.SetCovered(-24.0f, -4.0f);
    EXPECT_EQ(drawn(960.0f), 15u);
    sky.ClearCovered();
    EXPECT_EQ(drawn(960.0f), 20u);
}

class HeroWeapon : public PackedBattleTest {
protected:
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

namespace Varnel::Testing {
namespace {

// The boss entrance's smoke, as the effect pack has it in spirit: puffs growing from 0.6 to 1.6 units
// while they fade out.
std::shared_ptr<Engine::EffectDefinition> Smoke(Engine::EBlend blend, Engine::Color endColor) {
    auto effect = std::make_shared<Engine::EffectDefinition>();
    effect->duration = 1.0f;
    Engine::EmitterDefinition smoke;
    smoke.burst = 30;
    smoke.lifetime = {0.7f, 1.1f};
    smoke.speed = {0.4f, 1.3f};
    smoke.startSize = {0.6f, 1.0f};
    smoke.endSize = {1.6f, 1.6f};
    smoke.startColor = Engine::Color{58, 20, 80, 224};
    smoke.endColor = endColor;
    smoke.blend = blend;
    effect->emitters.push_back(smoke);
    return effect;
}

Engine::Sprite Puff() {
    Engine::Sprite sprite;
    sprite.image = Engine::Image::Filled(8, 8, Engine::Color{255, 255, 255, 200}, "smoke");
    return sprite;
}

TEST(BattleParticles, GrowingParticlesAreDrawnOnALadderOfSizesEachFromItsOwnCopy) {
    Engine::ParticleSystem smoke;
    smoke.SetEffect(Smoke(Engine::EBlend::Alpha, Engine::Color{16, 0, 24, 0}), {Puff()});
    smoke.Play();
    // 96 device pixels a unit, as on a 960-pixel-high screen, the effect in the middle.
    const Engine::Affine toDevice{96, 0, 0, -96, 540, 960};
    std::map<const Engine::Image*, float> sizeOf;
    std::set<int> sizes;
    std::size_t drawn = 0;
    for (int frame = 0; frame < 70; ++frame) {
        smoke.Simulate(1.0f / 60.0f);
        Engine::DrawList list;
        smoke.Draw(Engine::DrawContext{list, toDevice});
        for (const auto& command : list.Commands()) {
            const auto& quad = std::get<Engine::DrawQuad>(command);
            ASSERT_TRUE(quad.image);
            EXPECT_EQ(quad.image->Width(), 8); // the sprite's own pixels
            // The colour is in the copy, the fade in the draw.
            EXPECT_EQ(quad.colors[0].r, 255);
            EXPECT_EQ(quad.image->PixelAt(4, 4).a, 200);
            EXPECT_LT(quad.image->PixelAt(4, 4).r, 60);
            const float size = quad.corners[1].x - quad.corners[0].x;
            auto [it, added] = sizeOf.emplace(quad.image.get(), size);
            EXPECT_NEAR(it->second, size, 1e-3f) << "a copy is always drawn at its one size";
            sizes.insert(static_cast<int>(std::lround(size * 100.0f)));
            ++drawn;
        }
    }
    ASSERT_GT(drawn, 1000u);
    // 58 to 154 pixels in steps of 5 %: some twenty sizes, not one per particle and frame, each in at
    // most a few colours.
    EXPECT_GE(sizes.size(), 15u);
    EXPECT_LE(sizes.size(), 25u);
    EXPECT_LE(sizeOf.size(), sizes.size() * Engine::ParticleSystem::kColorSteps);
    for (const auto& [image, size] : sizeOf) {
        EXPECT_GE(size, 0.6f * 96.0f / Engine::ParticleSystem::kSizeStep);
        EXPECT_LE(size, 1.6f * 96.0f * Engine::ParticleSystem::kSizeStep);
    }
}

TEST(BattleParticles, NothingIsDrawnOffTheScreenOrTooFaintToShow) {
    struct Case {
        const char* name;
        Engine::EBlend blend;
        Engine::Color color; // all life long
        float groupAlpha;    // of the canvas groups above
        Engine::Affine toDevice;
        bool drawn;
    };
    const Engine::Affine middle{96, 0, 0, -96, 540, 960};
    const std::vector<Case> cases = {
        {.name = "seen",
         .blend = Engine::EBlend::Alpha,
         .color = {58, 20, 80, 2},
         .groupAlpha = 1.0f,
         .toDevice = middle,
         .drawn = true},
        {.name = "clear",
         .blend = Engine::EBlend::Alpha,
         .color = {58, 20, 80, 0},
         .groupAlpha = 1.0f,
         .toDevice = middle,
         .drawn = false},
        {.name = "under a faded group",
         .blend = Engine::EBlend::Alpha,
         .color = {58, 20, 80, 200},
         .groupAlpha = 0.002f,
         .toDevice = middle,
         .drawn = false},
        {.name = "light added",
         .blend = Engine::EBlend::Additive,
         .color = {255, 32, 0, 64},
         .groupAlpha = 1.0f,
         .toDevice = middle,
         .drawn = true},
        {.name = "black added",
         .blend = Engine::EBlend::Additive,
         .color = {0, 0, 0, 255},
         .groupAlpha = 1.0f,
         .toDevice = middle,
         .drawn = false},
        {.name = "off the screen",
         .blend = Engine::EBlend::Alpha,
         .color = {58, 20, 80, 224},
         .groupAlpha = 1.0f,
         .toDevice = {96, 0, 0, -96, -2000, 960},
         .drawn = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = Smoke(c.blend, c.color);
        effect->emitters[0].startColor = c.color;
        Engine::ParticleSystem smoke;
        smoke.SetEffect(effect, {Puff()});
        smoke.Play();
        smoke.Simulate(0.3f);
        Engine::DrawList list;
        smoke.Draw(Engine::DrawContext{list, c.toDevice, c.groupAlpha});
        EXPECT_EQ(list.Size(), c.drawn ? smoke.ParticleCount() : 0u);
    }
}

} // namespace
} // namespace Varnel::Testing
