/*
 * Keeps the changing half of a skeleton: bone poses, world transforms and slot contents, in
 * vectors that run parallel to the bones and slots of the shared SkeletonData, so one index serves
 * both. A pose is set through the local bone fields, UpdateWorldTransform turns it into matrices,
 * and Draw combines those with each attachment's placement to append quads. Nothing marks the
 * matrices as stale, so whoever edits a bone must update them before drawing.
 */
#include "engine/skeleton/Skeleton.h"

namespace Engine {

// The skin comes from the _data member because the parameter has already been moved from; _data
// must therefore stay declared before _skin. The vectors are sized before the setup pose is copied
// into them.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data, std::shared_ptr<const Atlas> atlas)
    : _data(std::move(data)), _atlas(std::move(atlas)), _skin(_data->DefaultSkin()) {
    _bones.resize(_data->Bones().size());
    _slots.resize(_data->Slots().size());
    SetToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    const int index = _data->FindBone(name);
    return index < 0 ? nullptr : &_bones[static_cast<std::size_t>(index)];
}

Slot* Skeleton::FindSlot(std::string_view name) {
    const int index = _data->FindSlot(name);
    return index < 0 ? nullptr : &_slots[static_cast<std::size_t>(index)];
}

void Skeleton::SetBonesToSetupPose() {
    const auto& setup = _data->Bones();
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        _bones[i].x = setup[i].x;
        _bones[i].y = setup[i].y;
        _bones[i].rotation = setup[i].rotation;
        _bones[i].scaleX = setup[i].scaleX;
        _bones[i].scaleY = setup[i].scaleY;
    }
}

// The setup attachment is looked up in the current skin first. SetSkin leaves the slots alone, so
// calling this afterwards is what makes them show the new skin's versions.
void Skeleton::SetSlotsToSetupPose() {
    const auto& setup = _data->Slots();
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        _slots[i].color = setup[i].color;
        _slots[i].attachment =
            setup[i].attachment.empty() ? nullptr : GetAttachment(static_cast<int>(i), setup[i].attachment);
    }
}

// One forward pass is enough. A child at x 5 under an unrotated, unscaled root at x 10 gets its
// world origin at x 15.
void Skeleton::UpdateWorldTransform() {
    const auto& setup = _data->Bones();
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        Bone& bone = _bones[i];
        const Affine local = Affine::TRS({bone.x, bone.y}, bone.rotation, {bone.scaleX, bone.scaleY});
        // Parents precede children in the data, so a parent's world transform is already current.
        bone.world =
            setup[i].parent < 0 ? local : _bones[static_cast<std::size_t>(setup[i].parent)].world * local;
    }
}

bool Skeleton::SetSkin(std::string_view name) {
    auto skin = _data->FindSkin(name);
    if (!skin) return false;
    SetSkin(std::move(skin));
    return true;
}

// Null selects the default skin, so _skin is not left empty.
void Skeleton::SetSkin(std::shared_ptr<const Skin> skin) {
    if (skin) {
        _skin = std::move(skin);
    } else {
        _skin = _data->DefaultSkin();
    }
}

AttachmentPtr Skeleton::GetAttachment(int slot, std::string_view name) const {
    if (_skin) {
        if (auto found = _skin->GetAttachment(slot, name)) return found;
    }
    // Needs a default skin in the data; SkeletonData::Parse provides one, if only an empty one.
    return _data->DefaultSkin()->GetAttachment(slot, name);
}

bool Skeleton::SetAttachment(std::string_view slotName, std::string_view name) {
    const int slot = _data->FindSlot(slotName);
    if (slot < 0) return false;
    if (name.empty()) {
        _slots[static_cast<std::size_t>(slot)].attachment = nullptr;
        return true;
    }
    auto attachment = GetAttachment(slot, name);
    if (!attachment) return false;
    _slots[static_cast<std::size_t>(slot)].attachment = std::move(attachment);
    return true;
}

void Skeleton::SetAttachment(int slot, AttachmentPtr attachment) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= _slots.size()) return;
    _slots[static_cast<std::size_t>(slot)].attachment = std::move(attachment);
}

void Skeleton::SetSlotColor(int slot, Color color) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= _slots.size()) return;
    _slots[static_cast<std::size_t>(slot)].color = color;
}

bool Skeleton::SetSlotRegion(std::string_view slotName, std::string_view regionName) {
    Slot* slot = FindSlot(slotName);
    if (!slot) return false;
    // Having no atlas counts as a missing region, so the slot is emptied.
    const AtlasRegion* region = _atlas ? _atlas->FindRegion(regionName) : nullptr;
    if (!region) {
        slot->attachment = nullptr;
        return true;
    }
    if (slot->attachment) {
        // Attachments are shared and const, so the swap builds a new object; editing the old one
        // in place would show wherever else it is used.
        slot->attachment =
            std::make_shared<const RegionAttachment>(slot->attachment->CopyWithRegion(*region));
    } else {
        RegionAttachment fresh;
        fresh.name = region->name;
        fresh.region = region->name;
        fresh.width = region->rect.width;
        fresh.height = region->rect.height;
        slot->attachment = std::make_shared<const RegionAttachment>(std::move(fresh));
    }
    return true;
}

void Skeleton::Draw(DrawList& list, const Affine& toScreen, Color tint) const {
    if (!_atlas || !_atlas->Image()) return;
    const auto& setup = _data->Slots();
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        const Slot& slot = _slots[i];
        if (!slot.attachment) continue;
        const RegionAttachment& attachment = *slot.attachment;
        const AtlasRegion* region = _atlas->FindRegion(attachment.region);
        if (!region) continue;
        // A size of 0 stands for the region's own size.
        const float width = attachment.width > 0.0f ? attachment.width : region->rect.width;
        const float height = attachment.height > 0.0f ? attachment.height : region->rect.height;
        // The quad starts as a unit square around the origin, is scaled to size, then placed by
        // the attachment, the bone and the screen in turn. Width 40 with scaleX 0.5 spans -10 to
        // 10 before rotation and offset.
        const Affine place = toScreen * _bones[static_cast<std::size_t>(setup[i].bone)].world *
                             Affine::TRS({attachment.x, attachment.y}, attachment.rotation,
                                         {attachment.scaleX * width, attachment.scaleY * height});
        const Color color = tint * slot.color * attachment.color;
        if (color.a == 0) continue;
        DrawQuad quad;
        quad.image = _atlas->Image();
        quad.source = region->rect;
        // Skeleton space is y-up, so the image's top edge is at +0.5.
        quad.corners = {place.Apply({-0.5f, 0.5f}), place.Apply({0.5f, 0.5f}), place.Apply({0.5f, -0.5f}),
                        place.Apply({-0.5f, -0.5f})};
        quad.colors = {color, color, color, color};
        list.Quad(std::move(quad));
    }
}

} // namespace Engine
