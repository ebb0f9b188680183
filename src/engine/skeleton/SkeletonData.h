// The shared, read-only part of a skeleton: bones, slots, skins of region attachments and named
// animations, as read from the JSON format described in docs/skeleton-format.md.
#pragma once

#include "engine/render/Types.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Atlas;
struct AtlasRegion;

struct BoneData {
    std::string name;
    int parent = -1; // index into the bone list; parents always come before their children
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f; // degrees, counter-clockwise (skeleton space is y-up)
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment; // shown in the setup pose; empty for none
    Color color;
};

// A textured rectangle placed relative to its slot's bone.
struct RegionAttachment {
    std::string name;
    std::string region; // atlas region it shows
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float width = 0.0f; // 0: the region's own size in pixels
    float height = 0.0f;
    Color color;

    // The same placement showing another region, sized to it, as a weapon swap needs.
    RegionAttachment CopyWithRegion(const AtlasRegion& newRegion) const;
};

using AttachmentPtr = std::shared_ptr<const RegionAttachment>;

// Attachments by slot and name. Skins can be built at run time (a custom outfit) from others.
class Skin {
public:
    explicit Skin(std::string name) : _name(std::move(name)) {}

    const std::string& Name() const { return _name; }
    void SetAttachment(int slot, std::string_view name, AttachmentPtr attachment);
    AttachmentPtr GetAttachment(int slot, std::string_view name) const;
    // Takes every attachment of `other`, replacing entries of the same slot and name.
    void AddAttachments(const Skin& other);
    std::size_t Count() const;
    template <typename Fn> void ForEach(Fn&& fn) const {
        for (const auto& [slot, named] : _attachments) {
            for (const auto& [name, attachment] : named)
                fn(slot, *attachment);
        }
    }

private:
    std::string _name;
    std::map<int, std::map<std::string, AttachmentPtr, std::less<>>> _attachments;
};

enum class ECurve : std::uint8_t { Linear, Stepped, Smooth };

struct FloatKey {
    float time = 0.0f;
    float value = 0.0f;
    ECurve curve = ECurve::Linear; // how the value moves towards the next key
};

struct Vec2Key {
    float time = 0.0f;
    Vec2 value;
    ECurve curve = ECurve::Linear;
};

struct ColorKey {
    float time = 0.0f;
    Color value;
    ECurve curve = ECurve::Linear;
};

struct AttachmentKey {
    float time = 0.0f;
    std::optional<std::string> name; // nullopt empties the slot
};

// Keys are offsets from the setup pose: rotation and translation add to it, scale multiplies it.
struct BoneTimeline {
    int bone = 0;
    std::vector<FloatKey> rotate;
    std::vector<Vec2Key> translate;
    std::vector<Vec2Key> scale;
};

struct SlotTimeline {
    int slot = 0;
    std::vector<AttachmentKey> attachment;
    std::vector<ColorKey> color;
};

class Skeleton;

struct Animation {
    std::string name;
    float duration = 0.0f;
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;

    // Poses `skeleton` at `time` seconds into the animation (clamped to [0, duration]). Bones it
    // does not key are left as they are; the caller resets the pose first when it wants that.
    void Apply(Skeleton& skeleton, float time) const;
};

class SkeletonData {
public:
    // Parses the JSON text. On failure returns null and sets `error` to where and what went wrong.
    static std::shared_ptr<const SkeletonData> Parse(std::string_view json, std::string& error);

    const std::string& Name() const { return _name; }
    // Name of the atlas (in the same asset pack) whose regions the attachments show.
    const std::string& AtlasName() const { return _atlasName; }
    // Skeleton units (art pixels) to world units.
    float Scale() const { return _scale; }

    const std::vector<BoneData>& Bones() const { return _bones; }
    const std::vector<SlotData>& Slots() const { return _slots; }
    const std::vector<Animation>& Animations() const { return _animations; }
    const std::vector<std::shared_ptr<const Skin>>& Skins() const { return _skins; }

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const Animation* FindAnimation(std::string_view name) const;
    std::shared_ptr<const Skin> FindSkin(std::string_view name) const;
    // The skin named "default"; every skeleton has one (possibly empty).
    const std::shared_ptr<const Skin>& DefaultSkin() const { return _defaultSkin; }

    // Names of regions the attachments use that `atlas` does not have; empty when all resolve.
    std::vector<std::string> MissingRegions(const Atlas& atlas) const;

private:
    // Parse's sections, one function each.
    struct Reader;

    std::string _name;
    std::string _atlasName;
    float _scale = 0.01f;
    std::vector<BoneData> _bones;
    std::vector<SlotData> _slots;
    std::vector<std::shared_ptr<const Skin>> _skins;
    std::shared_ptr<const Skin> _defaultSkin;
    std::vector<Animation> _animations;
};

} // namespace Engine
