// The skeletal animation player of a node: poses a skeleton from an asset, plays animations by name
// on track 0 (or more), reports each completion by name and draws the skeleton in the node's space.
#pragma once

#include "core/Signal.h"
#include "engine/assets/AssetPack.h"
#include "engine/render/Drawable.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class SkeletonAnimation : public Drawable {
public:
    // Re-initialises the player with a new skeleton in its setup pose; nothing plays until SetAnimation.
    // Listeners of AnimationComplete stay connected.
    void SetSkeleton(std::shared_ptr<const SkeletonAsset> asset);
    bool HasSkeleton() const { return _skeleton.has_value(); }
    const std::shared_ptr<const SkeletonAsset>& Asset() const { return _asset; }

    // Replaces what plays on `track`. False when the skeleton has no such animation (or none is set).
    bool SetAnimation(int track, std::string_view name, bool loop);
    // Name of the animation on track 0, empty when none plays.
    std::string CurrentAnimationName() const;

    // Raised with the animation's name for every completed play (every cycle of a looping one).
    Core::Signal<std::string> AnimationComplete;

    // Null before a skeleton is set.
    Skeleton* GetSkeleton() { return _skeleton ? &*_skeleton : nullptr; }
    AnimationState* State() { return _state ? &*_state : nullptr; }

    // Playback speed; 0 freezes the pose.
    float timeScale = 1.0f;
    Color color = Color::White();
    // Mirrors the skeleton about its origin (a unit facing left).
    bool flipX = false;

    // Advances by `seconds` at once, outside the frame loop (tools, previews).
    void Advance(float seconds);

    void Draw(const DrawContext& context) override;

protected:
    void Update() override;

private:
    std::shared_ptr<const SkeletonAsset> _asset;
    std::optional<Skeleton> _skeleton;
    std::optional<AnimationState> _state;
    Core::Subscription _completeForward;
};

} // namespace Engine
