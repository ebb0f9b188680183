// Skeleton format and playback on the 1/60 s frame step: poses at a time, looping and one-shot
// completions, replacing animations from a completion listener, and per-slot attachment swaps.
#include "engine/skeleton/Skeleton.h"

#include "engine/assets/AssetPack.h"
#include "engine/assets/Atlas.h"
#include "engine/loop/Application.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonData.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace Engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

constexpr const char* kSkeleton = R"({
  "skeleton": { "name": "test", "atlas": "parts", "scale": 0.01 },
  "bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "x": 10, "rotation": 0 },
    { "name": "hand", "parent": "arm", "x": 20 }
  ],
  "slots": [
    { "name": "body", "bone": "root", "attachment": "body" },
    { "name": "weapon", "bone": "hand", "attachment": "Weapon" },
    { "name": "shield", "bone": "arm" }
  ],
  "skins": { "default": {
    "body": { "body": { "region": "body" } },
    "weapon": { "Weapon": { "region": "sword", "x": 5, "y": 7, "rotation": 30 } }
  } },
  "animations": {
    "Idle": { "duration": 1.0, "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1.0, "angle": 90 } ] } } },
    "Steps": { "duration": 1.0, "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0, "curve": "stepped" }, { "time": 1.0, "angle": 90 } ] } } },
    "Smooth": { "duration": 1.0, "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0, "curve": "smooth" }, { "time": 1.0, "angle": 90 } ] } } },
    "Attack": { "duration": 0.5, "bones": { "hand": { "translate": [ { "time": 0, "x": 0 }, { "time": 0.5, "x": 8 } ] } } },
    "GetHit": { "duration": 0.25, "bones": { "arm": { "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 0.25, "x": 2, "y": 0.5 } ] } } }
  }
})";

struct Fixture {
    std::shared_ptr<const SkeletonData> data;
    std::shared_ptr<const Atlas> atlas;

    Fixture() {
        std::string error;
        data = SkeletonData::Parse(kSkeleton, error);
        EXPECT_TRUE(data) << error;
        atlas = std::make_shared<const Atlas>("parts", Image::Filled(64, 64, Color::White()),
                                              std::vector<AtlasRegion>{{"body", {0, 0, 16, 32}, {}},
                                                                       {"sword", {16, 0, 8, 40}, {}},
                                                                       {"axe", {24, 0, 20, 24}, {}}});
    }
};

TEST(SkeletonPlayback, PoseAtTimeFollowsTheCurveOfEachKey) {
    Fixture f;
    struct Case {
        const char* animation;
        int frames;
        float rotation;
    } cases[] = {
        {"Idle", 15, 22.5f},              // linear, a quarter of the way
        {"Steps", 45, 0.0f},              // stepped holds the first key until the next
        {"Smooth", 15, 90.0f * 0.15625f}, // smoothstep(0.25)
        {"Idle", 75, 22.5f},              // looped: 1.25 s is a quarter into the second cycle
    };
    for (const Case& c : cases) {
        Skeleton skeleton(f.data, f.atlas);
        AnimationState state(f.data);
        ASSERT_TRUE(state.SetAnimation(0, c.animation, true));
        for (int i = 0; i < c.frames; ++i)
            state.Update(kFrame);
        state.Apply(skeleton);
        EXPECT_NEAR(skeleton.FindBone("arm")->rotation, c.rotation, 1e-3f) << c.animation << " @" << c.frames;
    }

    // World transforms chain through the parents: hand sits 20 along the arm, which is rotated 90.
    Skeleton skeleton(f.data, f.atlas);
    AnimationState state(f.data);
    state.SetAnimation(0, "Idle", false);
    state.Update(1.0f);
    state.Apply(skeleton);
    const Vec2 hand = skeleton.FindBone("hand")->world.Apply({0, 0});
    EXPECT_NEAR(hand.x, 10.0f, 1e-3f);
    EXPECT_NEAR(hand.y, 20.0f, 1e-3f);
}

TEST(SkeletonPlayback, LoopingReportsEveryCycleOnTheFrameItEnds) {
    Fixture f;
    AnimationState state(f.data);
    std::vector<std::pair<int, std::string>> completions;
    int frame = 0;
    auto sub =
        state.Complete.Connect([&](int, const std::string& name) { completions.emplace_back(frame, name); });
    ASSERT_TRUE(state.SetAnimation(0, "Idle", true));
    for (frame = 1; frame <= 180; ++frame)
        state.Update(kFrame);
    ASSERT_EQ(completions.size(), 3u);
    EXPECT_EQ(completions[0], std::make_pair(60, std::string("Idle")));
    EXPECT_EQ(completions[1].first, 120);
    EXPECT_EQ(completions[2].first, 180);

    // One long step that spans two and a half cycles reports two.
    completions.clear();
    state.Update(2.5f);
    EXPECT_EQ(completions.size(), 2u);
    EXPECT_EQ(state.CurrentName(), "Idle");
}

TEST(SkeletonPlayback, OneShotCompletesOnceAndHoldsItsLastFrame) {
    Fixture f;
    Skeleton skeleton(f.data, f.atlas);
    AnimationState state(f.data);
    int completions = 0;
    auto sub = state.Complete.Connect([&](int, const std::string&) { ++completions; });
    ASSERT_TRUE(state.SetAnimation(0, "Attack", false));
    for (int i = 0; i < 29; ++i)
        state.Update(kFrame);
    EXPECT_EQ(completions, 0);
    state.Update(kFrame); // frame 30 = 0.5 s
    EXPECT_EQ(completions, 1);
    for (int i = 0; i < 60; ++i)
        state.Update(kFrame);
    EXPECT_EQ(completions, 1);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.FindBone("hand")->x, 28.0f, 1e-4f);
    EXPECT_EQ(state.CurrentName(), "Attack"); // a held last frame still names its animation
}

TEST(SkeletonPlayback, ListenerMayReplaceTheAnimationThatCompleted) {
    Fixture f;
    AnimationState state(f.data);
    std::vector<std::string> seen;
    auto sub = state.Complete.Connect([&](int, const std::string& name) {
        seen.push_back(name);
        if (name == "GetHit") state.SetAnimation(0, "Idle", true);
    });
    state.SetAnimation(0, "GetHit", false);
    // A step long enough to finish GetHit; Idle starts from its beginning and has not yet completed.
    state.Update(0.5f);
    EXPECT_EQ(seen, std::vector<std::string>{"GetHit"});
    EXPECT_EQ(state.CurrentName(), "Idle");
    EXPECT_DOUBLE_EQ(state.TrackTime(), 0.0);

    // Replacing a looping animation drops its pending cycle notices and reports nothing for it.
    seen.clear();
    state.SetAnimation(0, "Attack", true);
    auto replace = state.Complete.Connect([&](int, const std::string& name) {
        if (name == "Attack") state.SetAnimation(0, "Idle", true);
    });
    state.Update(1.6f); // three Attack cycles would end here
    EXPECT_EQ(seen, std::vector<std::string>{"Attack"});

    EXPECT_FALSE(state.SetAnimation(0, "Fly", true));
    EXPECT_EQ(state.CurrentName(), "Idle");
}

TEST(SkeletonAttachments, WeaponSwapPerSlotOnOneInstanceOnly) {
    Fixture f;
    Skeleton hero(f.data, f.atlas);
    Skeleton other(f.data, f.atlas);

    // A slot with an attachment keeps its placement and takes the region and its size.
    ASSERT_TRUE(hero.SetSlotRegion("weapon", "axe"));
    const Slot* weapon = hero.FindSlot("weapon");
    ASSERT_TRUE(weapon->attachment);
    EXPECT_EQ(weapon->attachment->region, "axe");
    EXPECT_EQ(weapon->attachment->name, "Weapon");
    EXPECT_FLOAT_EQ(weapon->attachment->x, 5.0f);
    EXPECT_FLOAT_EQ(weapon->attachment->rotation, 30.0f);
    EXPECT_FLOAT_EQ(weapon->attachment->width, 20.0f);
    EXPECT_FLOAT_EQ(weapon->attachment->height, 24.0f);
    EXPECT_EQ(other.FindSlot("weapon")->attachment->region, "sword");

    // An empty slot gets a new attachment named after the region.
    ASSERT_TRUE(hero.SetSlotRegion("shield", "axe"));
    EXPECT_EQ(hero.FindSlot("shield")->attachment->name, "axe");

    // A region the atlas lacks empties the slot; an unknown slot is refused.
    ASSERT_TRUE(hero.SetSlotRegion("weapon", "bow"));
    EXPECT_FALSE(hero.FindSlot("weapon")->attachment);
    EXPECT_FALSE(hero.SetSlotRegion("tail", "axe"));

    DrawList list;
    hero.Draw(list, {});
    EXPECT_EQ(list.Size(), 2u); // body and shield
    list.Clear(Color::Black());
    other.Draw(list, {});
    EXPECT_EQ(list.Size(), 2u); // body and weapon

    // Back to the setup pose restores what the data shows.
    hero.SetSlotsToSetupPose();
    EXPECT_EQ(hero.FindSlot("weapon")->attachment->region, "sword");
    EXPECT_FALSE(hero.FindSlot("shield")->attachment);
}

TEST(SkeletonFormat, BadFilesNameWhatIsWrong) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"{", "invalid JSON"},
        {R"({"bones": []})", "at least one bone"},
        {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})", "bones[1].parent"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "slots[0].bone"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "gone"}]})",
         "not in the default skin"},
        {R"({"bones": [{"name": "a"}], "animations": {"Idle": {"duration": 0}}})",
         "animations.Idle.duration"},
        {R"({"bones": [{"name": "a"}], "animations": {"Idle": {"bones": {"a": {"rotate": [{"time": 0.5}, {"time": 0.2}]}}}}})",
         "increasing time"},
        {R"({"bones": [{"name": "a"}], "animations": {"Idle": {"duration": 0.5, "bones": {"a": {"rotate": [{"time": 1}]}}}}})",
         "after the duration"},
        {R"({"bones": [{"name": "a"}], "animations": {"Idle": {"bones": {"a": {"rotate": [{"time": 1, "curve": "bouncy"}]}}}}})",
         "unknown curve"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SkeletonData::Parse(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

} // namespace
} // namespace Engine

namespace Engine {
namespace {

// The node player from the built pack, on the loop's virtual clock.
TEST(SkeletonAnimationComponent, PlaysThePackedHeroOnTheFrameLoop) {
    std::string error;
    auto unit = AssetPack::Open(std::filesystem::path(FB_PACK_DIR) / "unit.pack", error);
    ASSERT_TRUE(unit) << error;
    const auto hero = unit->GetSkeleton("hero");
    ASSERT_TRUE(hero) << hero.Error();

    Application app(nullptr, ApplicationOptions{true, 60});
    Node& node = app.CreateNode("Hero");
    auto& player = node.AddComponent<SkeletonAnimation>();
    player.SetSkeleton(hero.Ptr());
    std::vector<std::pair<std::uint64_t, std::string>> completions;
    auto sub = player.AnimationComplete.Connect([&](const std::string& name) {
        completions.emplace_back(app.FrameCount(), name);
        if (name == "Attack") player.SetAnimation(0, "Idle", true);
    });
    ASSERT_TRUE(player.SetAnimation(0, "Attack", false));
    const double attack = hero->data->FindAnimation("Attack")->duration;
    const auto start = app.FrameCount();
    app.RunFrames(static_cast<int>(std::lround(attack * 60.0)) + 60);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[0].first - start, static_cast<std::uint64_t>(std::lround(attack * 60.0)));
    EXPECT_EQ(completions[0].second, "Attack");
    EXPECT_EQ(completions[1].second, "Idle"); // Idle lasts 1 s and loops
    EXPECT_EQ(player.CurrentAnimationName(), "Idle");

    // Re-initialising with a skeleton keeps the listeners; the new skeleton starts in its setup pose.
    player.SetSkeleton(hero.Ptr());
    EXPECT_EQ(player.CurrentAnimationName(), "");
    ASSERT_TRUE(player.GetSkeleton()->SetSlotRegion("weapon", "sword_c"));
    player.SetAnimation(0, "GetHit", false);
    app.RunFrames(60);
    EXPECT_EQ(completions.back().second, "GetHit");
    EXPECT_EQ(player.GetSkeleton()->FindSlot("weapon")->attachment->region, "sword_c");
}

} // namespace
} // namespace Engine
