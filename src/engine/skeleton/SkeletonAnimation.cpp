/*
 * Ties an AnimationState to the Skeleton it poses: each update advances the state, applies it to
 * the bones and leaves them ready for Draw. The two are created and cleared together, from the
 * same asset data.
 */
#include "engine/skeleton/SkeletonAnimation.h"

#include "engine/object/IRuntime.h"

namespace Engine {

void SkeletonAnimation::SetSkeleton(std::shared_ptr<const SkeletonAsset> asset) {
    // Disconnected first, while the signal it belongs to still exists.
    _completeForward.Dispose();
    _state.reset();
    _skeleton.reset();
    _asset = std::move(asset);
    if (!_asset || !_asset->data) return;
    _skeleton.emplace(_asset->data, _asset->atlas);
    _state.emplace(_asset->data);
    _completeForward =
        _state->Complete.Connect([this](int, const std::string& name) { AnimationComplete.Emit(name); });
}

bool SkeletonAnimation::SetAnimation(int track, std::string_view name, bool loop) {
    if (!_state || !_state->SetAnimation(track, name, loop)) return false;
    // The new pose shows at once, not a frame late.
    _state->Apply(*_skeleton);
    return true;
}

std::string SkeletonAnimation::CurrentAnimationName() const {
    return _state ? _state->CurrentName(0) : std::string();
}

void SkeletonAnimation::Advance(float seconds) {
    if (!_state) return;
    // Copied on each call, so a timeScale set directly on State() does not last.
    _state->timeScale = timeScale;
    _state->Update(seconds);
    // A listener may have replaced the skeleton.
    if (_state && _skeleton) _state->Apply(*_skeleton);
}

void SkeletonAnimation::Update() {
    Advance(Time::DeltaTime());
}

void SkeletonAnimation::Draw(const DrawContext& context) {
    if (!_skeleton) return;
    // At a scale of 0.01, 200 skeleton units span 2 node units; flipX negates x only.
    const float scale = _skeleton->Data().Scale();
    const Affine toDevice = context.toDevice * Affine::Scaling({flipX ? -scale : scale, scale});
    _skeleton->Draw(context.list, toDevice, color.WithAlpha(context.alpha));
}

} // namespace Engine
