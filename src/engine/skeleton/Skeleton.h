// One posed instance of a skeleton: the current bone transforms and what each slot shows. Many
// instances share one SkeletonData; attachments swapped on one instance never touch the others.
#pragma once

#include "engine/assets/Atlas.h"
#include "engine/render/DrawList.h"
#include "engine/skeleton/SkeletonData.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

struct Bone {
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f; // local pose
    Affine world; // skeleton space, valid after UpdateWorldTransform()
};

struct Slot {
    AttachmentPtr attachment; // null: the slot shows nothing
    Color color;
};

class Skeleton {
public:
    // `atlas` may be null (nothing is drawn); the data is required.
    Skeleton(std::shared_ptr<const SkeletonData> data, std::shared_ptr<const Atlas> atlas);

    const SkeletonData& Data() const { return *_data; }
    const std::shared_ptr<const SkeletonData>& DataPtr() const { return _data; }
    const std::shared_ptr<const Atlas>& AtlasPtr() const { return _atlas; }

    std::vector<Bone>& Bones() { return _bones; }
    const std::vector<Bone>& Bones() const { return _bones; }
    const std::vector<Slot>& Slots() const { return _slots; }
    Bone* FindBone(std::string_view name);
    Slot* FindSlot(std::string_view name);

    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void SetToSetupPose() {
        SetBonesToSetupPose();
        SetSlotsToSetupPose();
    }
    void UpdateWorldTransform();

    // Skins: attachments are looked up in the current skin first, then the default skin.
    const std::shared_ptr<const Skin>& CurrentSkin() const { return _skin; }
    // False when the data has no skin of that name.
    bool SetSkin(std::string_view name);
    void SetSkin(std::shared_ptr<const Skin> skin);
    AttachmentPtr GetAttachment(int slot, std::string_view name) const;

    // Shows the attachment `name` (from the skins) in `slot`; an empty name empties it.
    // False when the slot or the attachment does not exist; the slot then stays as it was.
    bool SetAttachment(std::string_view slot, std::string_view name);
    void SetAttachment(int slot, AttachmentPtr attachment);
    void SetSlotColor(int slot, Color color);

    // The weapon swap: shows atlas region `region` in `slot`. A slot that holds an attachment gets a
    // copy of it re-mapped to the region (placement kept, size of the region); an empty slot gets a
    // new attachment named after the region. A region the atlas lacks empties the slot.
    // False only when the slot does not exist.
    bool SetSlotRegion(std::string_view slot, std::string_view region);

    // Appends one quad per visible slot, in slot order, mapping skeleton space through `toScreen`.
    void Draw(DrawList& list, const Affine& toScreen, Color tint = Color::White()) const;

private:
    std::shared_ptr<const SkeletonData> _data;
    std::shared_ptr<const Atlas> _atlas;
    std::shared_ptr<const Skin> _skin;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
};

} // namespace Engine
