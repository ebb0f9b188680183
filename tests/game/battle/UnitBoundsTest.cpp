// What is drawn over a unit follows the unit's drawn size: the hit-point bar sits just above the head of
// the smallest monster and of the largest boss, inside the screen, on tall and wide phones.
#include "BattleFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/battle/HitPointBar.h"
#include "game/battle/UnitController.h"
#include "tables/TableManager.h"

namespace Varnel::Testing {
namespace {

Engine::Rect Moved(Engine::Rect rect, Engine::Vec2 by) {
    return {rect.x + by.x, rect.y + by.y, rect.width, rect.height};
}

class UnitBounds : public PackedBattleTest {
protected:
    void TearDown() override {
        Engine::Screen::Reset();
        PackedBattleTest::TearDown();
    }
    // Dresses the enemy as `row` and gives back its bounds in the world.
    Engine::Rect Dress(const ItemTable::Data& row) {
        field.enemy->unitData.SetValue(std::make_shared<ItemTable::Data>(row));
        app.RunFrame();
        return Moved(field.enemy->DrawnBounds(), field.enemy->GetNode().WorldPosition());
    }
};

TEST_F(UnitBounds, EveryUnitIsMeasuredFromItsSkeletonAtRest) {
    Build({});
    float lowest = 1e9f;
    float highest = -1e9f;
    for (const auto& row : TableManager::Instance().ItemTable->Values()) {
        if (row->type != EItemType::Unit || row->key == kHeroItemKey) continue;
        const Engine::Rect bounds = field.enemy->DrawnBounds();
        Dress(*row);
        const Engine::Rect measured = field.enemy->DrawnBounds();
        EXPECT_FALSE(measured == UnitController::kStandInBounds) << row->name;
        EXPECT_FALSE(measured == bounds) << row->name << " measures as the unit before it";
        // Standing on the ground, about where the feet are.
        EXPECT_LT(measured.y, 1.0f) << row->name;
        EXPECT_GT(measured.height, 0.8f) << row->name;
        lowest = std::min(lowest, measured.y + measured.height);
        highest = std::max(highest, measured.y + measured.height);
    }
    // The monsters differ a lot in height: a single fixed height cannot fit them all.
    EXPECT_GT(highest - lowest, 1.5f);
}

TEST_F(UnitBounds, TheBarSitsJustAboveTheSmallestAndTheLargestUnitInsideTheScreen) {
    struct Screen {
        const char* name;
        float width;
        float height;
    };
    const std::vector<Screen> screens = {
        {.name = "reference", .width = 540, .height = 960},
        {.name = "tall", .width = 1080, .height = 2400},
        {.name = "wide", .width = 1536, .height = 2048},
    };
    Build({});
    // The smallest and the largest monster by the top of their bounds, and the hero.
    const ItemTable::Data* smallest = nullptr;
    const ItemTable::Data* largest = nullptr;
    float smallestTop = 1e9f;
    float largestTop = -1e9f;
    for (const auto& row : TableManager::Instance().ItemTable->Values()) {
        if (row->type != EItemType::Unit || row->key == kHeroItemKey) continue;
        const Engine::Rect bounds = Dress(*row);
        if (bounds.y + bounds.height < smallestTop) {
            smallestTop = bounds.y + bounds.height;
            smallest = row.get();
        }
        if (bounds.y + bounds.height > largestTop) {
            largestTop = bounds.y + bounds.height;
            largest = row.get();
        }
    }
    ASSERT_NE(smallest, nullptr);
    ASSERT_NE(largest, nullptr);
    const auto& heroBar = *field.hero->GetNode().Find("HpBar")->GetComponent<HitPointBar>();
    const auto& enemyBar = *field.enemy->GetNode().Find("HpBar")->GetComponent<HitPointBar>();
    for (const Screen& screen : screens) {
        Engine::Screen::FitTo(screen.width, screen.height);
        app.RunFrame(); // the view follows the screen's shape
        const Engine::Camera& camera = *Engine::Camera::Main();
        const Engine::Vec2 half = Engine::Screen::Size() * (0.5f / camera.PixelsPerUnit());
        const Engine::Vec2 centre = camera.GetNode().WorldPosition();
        const Engine::Rect view{centre.x - half.x, centre.y - half.y, 2.0f * half.x, 2.0f * half.y};
        for (const ItemTable::Data* row : {smallest, largest}) {
            SCOPED_TRACE(std::string(screen.name) + ", " + row->name);
            const Engine::Rect bounds = Dress(*row);
            const Engine::Rect heroBounds =
                Moved(field.hero->DrawnBounds(), field.hero->GetNode().WorldPosition());
            const Engine::Rect bar = Moved(enemyBar.Frame(), field.enemy->GetNode().WorldPosition());
            const Engine::Rect hero = Moved(heroBar.Frame(), field.hero->GetNode().WorldPosition());
            for (const Engine::Rect& frame : {bar, hero}) {
                // Over the heads, not on them.
                EXPECT_TRUE(frame.Intersect(bounds).Empty());
                EXPECT_TRUE(frame.Intersect(heroBounds).Empty());
                // On the screen, under its top bar.
                EXPECT_GE(frame.x, view.x);
                EXPECT_LE(frame.x + frame.width, view.x + view.width);
                EXPECT_GE(frame.y, view.y);
                EXPECT_LE(frame.y + frame.height, view.y + view.height - HitPointBar::kTopClearance + 1e-4f);
            }
            // Just above the head: no higher than a bar's height over it.
            EXPECT_GE(bar.y, bounds.y + bounds.height);
            EXPECT_LT(bar.y, bounds.y + bounds.height + HitPointBar::kSize.y);
            EXPECT_LT(hero.y, heroBounds.y + heroBounds.height + HitPointBar::kSize.y);
        }
    }
}

} // namespace
} // namespace Varnel::Testing
