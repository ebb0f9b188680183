// Sampling an animation's timelines at a time.
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>

namespace Engine {

namespace {

// Index of the last key at or before `time`; keys are sorted and non-empty.
template <typename Key> std::size_t KeyAt(const std::vector<Key>& keys, float time) {
    // Finds the first key later than the time and steps back one. With keys at 0, 1 and 2, time 1
    // gives index 1 and time 1.5 also gives 1; a time before the first key gives 0.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const Key& key) { return t < key.time; });
    return after == keys.begin() ? 0 : static_cast<std::size_t>(after - keys.begin() - 1);
}

// Fraction of the way from key `at` to the next one, shaped by the key's curve.
template <typename Key> float Blend(const std::vector<Key>& keys, std::size_t at, float time) {
    // Before the first key and from the last one on, the value is held. A nonzero result therefore
    // implies that a next key exists, which the Sample functions rely on when they read it.
    if (at + 1 >= keys.size() || time <= keys[at].time) return 0.0f;
    if (keys[at].curve == ECurve::Stepped) return 0.0f;
    // The time lies after this key and before the next, as KeyAt chose it, so the span is
    // positive.
    const float span = keys[at + 1].time - keys[at].time;
    float t = std::clamp((time - keys[at].time) / span, 0.0f, 1.0f);
    // Eases in and out while keeping both ends fixed: 0.25 becomes 0.15625 and 0.5 stays 0.5.
    if (keys[at].curve == ECurve::Smooth) t = t * t * (3.0f - 2.0f * t);
    return t;
}

float Sample(const std::vector<FloatKey>& keys, float time) {
    const std::size_t at = KeyAt(keys, time);
    const float t = Blend(keys, at, time);
    if (t == 0.0f) return keys[at].value;
    return keys[at].value + (keys[at + 1].value - keys[at].value) * t;
}

Vec2 Sample(const std::vector<Vec2Key>& keys, float time) {
    const std::size_t at = KeyAt(keys, time);
    const float t = Blend(keys, at, time);
    if (t == 0.0f) return keys[at].value;
    return Vec2::Lerp(keys[at].value, keys[at + 1].value, t);
}

Color Sample(const std::vector<ColorKey>& keys, float time) {
    const std::size_t at = KeyAt(keys, time);
    const float t = Blend(keys, at, time);
    if (t == 0.0f) return keys[at].value;
    return Color::Lerp(keys[at].value, keys[at + 1].value, t);
}

} // namespace

// Writes the sampled values into the skeleton's pose. Properties without keys are left as they
// are, so whatever an earlier call set there remains. A time past the end holds the final pose;
// any looping has to be done by the caller.
void Animation::Apply(Skeleton& skeleton, float time) const {
    time = std::clamp(time, 0.0f, duration);
    const auto& setupBones = skeleton.Data().Bones();
    auto& pose = skeleton.Bones();
    for (const BoneTimeline& timeline : bones) {
        const BoneData& setup = setupBones[static_cast<std::size_t>(timeline.bone)];
        Bone& bone = pose[static_cast<std::size_t>(timeline.bone)];
        // Keys are offsets from the setup pose, not from the current one, so applying the same
        // time twice gives the same result. A setup rotation of 30 with a key of 10 gives 40.
        if (!timeline.rotate.empty()) bone.rotation = setup.rotation + Sample(timeline.rotate, time);
        if (!timeline.translate.empty()) {
            const Vec2 offset = Sample(timeline.translate, time);
            bone.x = setup.x + offset.x;
            bone.y = setup.y + offset.y;
        }
        if (!timeline.scale.empty()) {
            const Vec2 factor = Sample(timeline.scale, time);
            // Scale keys are factors: a setup scale of 2 with a key of 0.5 gives 1, and a key of 1
            // leaves the setup size.
            bone.scaleX = setup.scaleX * factor.x;
            bone.scaleY = setup.scaleY * factor.y;
        }
    }
    for (const SlotTimeline& timeline : slots) {
        if (!timeline.attachment.empty()) {
            // Attachments switch at their key and are never blended, so only the key index is
            // needed.
            const AttachmentKey& key = timeline.attachment[KeyAt(timeline.attachment, time)];
            // Before the first key the slot keeps what it shows, like any unkeyed property.
            if (time >= key.time) {
                if (key.name) {
                    // If the lookup finds no attachment of that name, the slot keeps its current
                    // one; only a key without a name empties it.
                    if (auto attachment = skeleton.GetAttachment(timeline.slot, *key.name)) {
                        skeleton.SetAttachment(timeline.slot, std::move(attachment));
                    }
                } else {
                    skeleton.SetAttachment(timeline.slot, nullptr);
                }
            }
        }
        // Colour keys are absolute and replace the slot's colour, unlike the bone keys, which
        // build on the setup pose.
        if (!timeline.color.empty()) skeleton.SetSlotColor(timeline.slot, Sample(timeline.color, time));
    }
}

} // namespace Engine
