// Reading the skeleton JSON. Every check names the element it failed on, so an artist's typo is found
// at build time (assetgen parses every skeleton) rather than as a missing arm in the game.
#include "engine/skeleton/SkeletonData.h"

#include "engine/assets/Atlas.h"
#include "engine/assets/JsonRead.h"
#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace Engine {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------------
// Skin and attachment

RegionAttachment RegionAttachment::CopyWithRegion(const AtlasRegion& newRegion) const {
    // The name, offset, rotation, scale and colour carry over; an explicit size does not. A 40 by
    // 10 attachment moved to a 64 by 16 region becomes 64 by 16, and a scaleX of 0.5 then still
    // draws it 32 wide.
    RegionAttachment copy = *this;
    copy.region = newRegion.name;
    copy.width = newRegion.rect.width;
    copy.height = newRegion.rect.height;
    return copy;
}

// A null attachment removes the entry, so no null is ever stored and a null from GetAttachment can
// only mean "not here". Removing a name that is absent does nothing visible, and setting an
// existing name replaces its attachment.
void Skin::SetAttachment(int slot, std::string_view name, AttachmentPtr attachment) {
    auto& bySlot = _attachments[slot];
    if (!attachment) {
        if (auto found = bySlot.find(name); found != bySlot.end()) bySlot.erase(found);
        return;
    }
    if (auto found = bySlot.find(name); found != bySlot.end()) {
        found->second = std::move(attachment);
    } else {
        bySlot.emplace(std::string(name), std::move(attachment));
    }
}

// An unknown slot and an unknown name both give null. There is no fallback to the default skin at
// this level; Skeleton::GetAttachment adds that.
AttachmentPtr Skin::GetAttachment(int slot, std::string_view name) const {
    const auto bySlot = _attachments.find(slot);
    if (bySlot == _attachments.end()) return nullptr;
    const auto found = bySlot->second.find(name);
    return found == bySlot->second.end() ? nullptr : found->second;
}

// Where both skins have the same slot and name, the one from `other` wins. The attachments
// themselves are shared, not copied. Slots are matched by index, so both skins must have been made
// for the same slot list.
void Skin::AddAttachments(const Skin& other) {
    for (const auto& [slot, named] : other._attachments) {
        for (const auto& [name, attachment] : named)
            SetAttachment(slot, name, attachment);
    }
}

// Counts slot and name pairs, so one attachment object stored under two slots counts twice.
std::size_t Skin::Count() const {
    std::size_t count = 0;
    for (const auto& [slot, named] : _attachments)
        count += named.size();
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Parsing

namespace {

using JsonRead::Fail;
using JsonRead::ParseColor;

// Only an absent key gives the fallback. An explicit null is an error here, whereas ReadString
// treats it as absent.
float ReadFloat(const Json& object, const char* key, float fallback, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (!found->is_number()) Fail(where + "." + key, "expected a number");
    const double value = found->get<double>();
    if (!std::isfinite(value)) Fail(where + "." + key, "expected a finite number");
    return static_cast<float>(value);
}

// An optional key that is absent, null or "" reads as an empty string in all three cases, so
// callers can use empty to mean "not given". `required` refuses the first two.
std::string ReadString(const Json& object, const char* key, const std::string& where, bool required) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        if (required) Fail(where, std::string("missing \"") + key + "\"");
        return {};
    }
    if (!found->is_string()) Fail(where + "." + key, "expected a string");
    return found->get<std::string>();
}

// Looking up a key in a JSON value that is not an object finds nothing. Without this check, a
// number or array in the wrong place would read as an object with no keys and quietly take the
// defaults.
const Json& RequireObject(const Json& value, const std::string& where) {
    if (!value.is_object()) Fail(where, "expected an object");
    return value;
}

// No colour given means white. Other text is parsed under the path of the key itself, so an error
// points at the colour and not just at its owner.
Color ReadColor(const Json& object, const char* key, const std::string& where) {
    const std::string text = ReadString(object, key, where, false);
    return text.empty() ? Color::White() : ParseColor(text, where + "." + key);
}

// The names are case-sensitive. The function can end without a return value because Fail throws.
ECurve ReadCurve(const Json& key, const std::string& where) {
    const std::string curve = ReadString(key, "curve", where, false);
    if (curve.empty() || curve == "linear") return ECurve::Linear;
    if (curve == "stepped") return ECurve::Stepped;
    if (curve == "smooth") return ECurve::Smooth;
    Fail(where + ".curve", "unknown curve \"" + curve + "\" (linear, stepped or smooth)");
}

// Keys must be in time order and inside the animation; the same checks for every kind of timeline.
template <typename Key, typename ReadValue>
std::vector<Key> ReadKeys(const Json& list, const std::string& where, ReadValue readValue) {
    // An empty list is refused as well, so a timeline that was read has at least one key; a
    // timeline vector left empty means the file did not mention that kind.
    if (!list.is_array()) Fail(where, "expected an array of keys");
    if (list.empty()) Fail(where, "a timeline needs at least one key");
    std::vector<Key> keys;
    // Starts below zero so that a first key at time 0 passes the order check. For times 0, 0.5,
    // 0.5 the third key fails, since 0.5 <= 0.5: two keys of one timeline never share a time. A
    // key without "time" reads as 0 and so can only be the first.
    float previous = -1.0f;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& item = RequireObject(list[i], at);
        Key key;
        key.time = ReadFloat(item, "time", 0.0f, at);
        if (key.time < 0.0f) Fail(at + ".time", "negative time");
        if (key.time <= previous) Fail(at + ".time", "keys must be in increasing time order");
        previous = key.time;
        // The time is common to all kinds of key; the callback fills in the rest and gets the
        // key's path for its own errors.
        readValue(item, at, key);
        keys.push_back(std::move(key));
    }
    return keys;
}

// ReadKeys enforces rising times, so the last key is also the latest.
template <typename Key> float LastTime(const std::vector<Key>& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

} // namespace

// One function per section of the file, in the order they must be read: later sections name what the
// earlier ones declared.
struct SkeletonData::Reader {
    // The whole section is optional, and without it the fields keep the values the class gives
    // them. When the section exists but has no scale, 0.01 is used, which makes 100 skeleton units
    // one unit of the node that draws them.
    static void Header(SkeletonData& data, const Json& root) {
        const auto header = root.find("skeleton");
        if (header == root.end()) return;
        RequireObject(*header, "skeleton");
        data._name = ReadString(*header, "name", "skeleton", false);
        data._atlasName = ReadString(*header, "atlas", "skeleton", false);
        data._scale = ReadFloat(*header, "scale", 0.01f, "skeleton");
        // Zero would collapse the drawing to a point and a negative scale would turn it over;
        // mirroring is left to SkeletonAnimation::flipX.
        if (data._scale <= 0.0f) Fail("skeleton.scale", "must be positive");
    }

    static void Bones(SkeletonData& data, const Json& root) {
        const auto bones = root.find("bones");
        if (bones == root.end() || !bones->is_array() || bones->empty())
            Fail("bones", "a skeleton needs at least one bone");
        for (std::size_t i = 0; i < bones->size(); ++i) {
            const std::string at = "bones[" + std::to_string(i) + "]";
            const Json& item = RequireObject((*bones)[i], at);
            BoneData bone;
            bone.name = ReadString(item, "name", at, true);
            // Bones are an array, so the JSON format does not keep their names unique as it would
            // for object keys. Timelines, slots and children find bones by name, and a second bone
            // of the same name could never be reached.
            if (data.FindBone(bone.name) >= 0) Fail(at, "duplicate bone \"" + bone.name + "\"");
            const std::string parent = ReadString(item, "parent", at, false);
            if (!parent.empty()) {
                // Only the bones before this one are stored yet, so the lookup also rejects a
                // parent that comes later and a bone that names itself. This gives each parent a
                // lower index than its children, which Skeleton::UpdateWorldTransform relies on to
                // finish in one pass.
                bone.parent = data.FindBone(parent);
                if (bone.parent < 0)
                    Fail(at + ".parent", "unknown bone \"" + parent + "\" (parents come first)");
            } else if (i != 0) {
                // The first bone cannot name a parent either, as no bone is stored when it is
                // read. Together the two checks leave exactly one root, at index 0.
                Fail(at, "only the first bone may have no parent");
            }
            bone.x = ReadFloat(item, "x", 0.0f, at);
            bone.y = ReadFloat(item, "y", 0.0f, at);
            bone.rotation = ReadFloat(item, "rotation", 0.0f, at);
            bone.scaleX = ReadFloat(item, "scaleX", 1.0f, at);
            bone.scaleY = ReadFloat(item, "scaleY", 1.0f, at);
            data._bones.push_back(std::move(bone));
        }
    }

    // In draw order.
    static void Slots(SkeletonData& data, const Json& root) {
        const auto slots = root.find("slots");
        if (slots == root.end()) return;
        if (!slots->is_array()) Fail("slots", "expected an array");
        for (std::size_t i = 0; i < slots->size(); ++i) {
            const std::string at = "slots[" + std::to_string(i) + "]";
            const Json& item = RequireObject((*slots)[i], at);
            SlotData slot;
            slot.name = ReadString(item, "name", at, true);
            if (data.FindSlot(slot.name) >= 0) Fail(at, "duplicate slot \"" + slot.name + "\"");
            const std::string bone = ReadString(item, "bone", at, true);
            // Kept as an index, which Skeleton::Draw uses on its own bone vector without a range
            // check; an unknown bone must therefore stop the load here.
            slot.bone = data.FindBone(bone);
            if (slot.bone < 0) Fail(at + ".bone", "unknown bone \"" + bone + "\"");
            // Cannot be checked yet, because the skins are read after the slots; DefaultSkin does
            // it once both are known.
            slot.attachment = ReadString(item, "attachment", at, false);
            slot.color = ReadColor(item, "color", at);
            data._slots.push_back(std::move(slot));
        }
    }

    static RegionAttachment Attachment(const std::string& name, const Json& item, const std::string& at) {
        RequireObject(item, at);
        const std::string type = ReadString(item, "type", at, false);
        if (!type.empty() && type != "region") Fail(at + ".type", "only \"region\" attachments exist");
        RegionAttachment attachment;
        attachment.name = name;
        attachment.region = ReadString(item, "region", at, false);
        // The name is what skins and attachment keys refer to, the region is the picture in the
        // atlas. When they are the same, the file can leave the region out.
        if (attachment.region.empty()) attachment.region = name;
        attachment.x = ReadFloat(item, "x", 0.0f, at);
        attachment.y = ReadFloat(item, "y", 0.0f, at);
        attachment.rotation = ReadFloat(item, "rotation", 0.0f, at);
        attachment.scaleX = ReadFloat(item, "scaleX", 1.0f, at);
        attachment.scaleY = ReadFloat(item, "scaleY", 1.0f, at);
        // A width or height of 0 is kept as it is and replaced by the region's own at draw time,
        // since no atlas is at hand during parsing. With width 0 and a region 64 wide, the
        // attachment draws 64 wide before scaling.
        attachment.width = ReadFloat(item, "width", 0.0f, at);
        attachment.height = ReadFloat(item, "height", 0.0f, at);
        if (attachment.width < 0.0f || attachment.height < 0.0f) Fail(at, "negative size");
        attachment.color = ReadColor(item, "color", at);
        return attachment;
    }

    static void Skins(SkeletonData& data, const Json& root) {
        const auto skins = root.find("skins");
        if (skins == root.end()) return;
        RequireObject(*skins, "skins");
        // The JSON library keeps object members sorted by name, so _skins follows the alphabet and
        // not the order in the file. The same holds for the animations and for the timelines
        // inside them.
        for (const auto& [skinName, slotMap] : skins->items()) {
            const std::string at = "skins." + skinName;
            RequireObject(slotMap, at);
            auto skin = std::make_shared<Skin>(skinName);
            for (const auto& [slotName, attachments] : slotMap.items()) {
                const std::string slotAt = at + "." + slotName;
                // Skins store attachments by slot index, so the slot list must be complete before
                // this runs, and a skin only fits the skeleton it was read for.
                const int slot = data.FindSlot(slotName);
                if (slot < 0) Fail(slotAt, "unknown slot \"" + slotName + "\"");
                RequireObject(attachments, slotAt);
                for (const auto& [attachmentName, item] : attachments.items()) {
                    skin->SetAttachment(slot, attachmentName,
                                        std::make_shared<const RegionAttachment>(
                                            Attachment(attachmentName, item, slotAt + "." + attachmentName)));
                }
            }
            data._skins.push_back(std::move(skin));
        }
    }

    // Every skeleton has a "default" skin, and the slots' setup attachments must be in it.
    static void DefaultSkin(SkeletonData& data) {
        data._defaultSkin = data.FindSkin("default");
        if (!data._defaultSkin) {
            // The same object goes into the list and into _defaultSkin, so FindSkin("default")
            // works whether or not the file declares that skin.
            auto empty = std::make_shared<const Skin>("default");
            data._skins.push_back(empty);
            data._defaultSkin = std::move(empty);
        }
        // A setup attachment found only in some other skin is refused. Skeleton::GetAttachment
        // falls back to the default skin, so this check means the setup pose finds its attachments
        // whichever skin is current. A file without skins can therefore only have slots that start
        // empty.
        for (std::size_t i = 0; i < data._slots.size(); ++i) {
            const SlotData& slot = data._slots[i];
            if (!slot.attachment.empty() &&
                !data._defaultSkin->GetAttachment(static_cast<int>(i), slot.attachment)) {
                Fail("slots[" + std::to_string(i) + "].attachment",
                     "\"" + slot.attachment + "\" is not in the default skin");
            }
        }
    }

    // The time of the last key read is kept in `lastKey`, for the duration's check.
    static BoneTimeline BoneTimelines(const SkeletonData& data, const std::string& boneName,
                                      const Json& timelines, const std::string& boneAt, float& lastKey) {
        // Collects all timelines of one bone into a single entry. The kinds are object keys, so
        // each is read at most once; a kind that is absent leaves its vector empty.
        BoneTimeline timeline;
        timeline.bone = data.FindBone(boneName);
        if (timeline.bone < 0) Fail(boneAt, "unknown bone \"" + boneName + "\"");
        RequireObject(timelines, boneAt);
        for (const auto& [kind, keys] : timelines.items()) {
            const std::string keysAt = boneAt + "." + kind;
            if (kind == "rotate") {
                timeline.rotate =
                    ReadKeys<FloatKey>(keys, keysAt, [](const Json& k, const std::string& w, FloatKey& key) {
                        key.value = ReadFloat(k, "angle", 0.0f, w);
                        key.curve = ReadCurve(k, w);
                    });
                // The maximum is needed because lastKey is shared by all bones and slots of the
                // animation, and this timeline may end before one read earlier.
                lastKey = std::max(lastKey, LastTime(timeline.rotate));
            } else if (kind == "translate" || kind == "scale") {
                // The value of an axis the key leaves out: a scale key with only x 2 reads as (2,
                // 1), a translate key with only x 2 as (2, 0). A fallback of 0 for scale would
                // flatten the bone on the other axis.
                const float fallback = kind == "scale" ? 1.0f : 0.0f;
                auto read = [fallback](const Json& k, const std::string& w, Vec2Key& key) {
                    key.value = {ReadFloat(k, "x", fallback, w), ReadFloat(k, "y", fallback, w)};
                    key.curve = ReadCurve(k, w);
                };
                auto& target = kind == "scale" ? timeline.scale : timeline.translate;
                target = ReadKeys<Vec2Key>(keys, keysAt, read);
                lastKey = std::max(lastKey, LastTime(target));
            } else {
                Fail(keysAt, "unknown bone timeline (rotate, translate or scale)");
            }
        }
        return timeline;
    }

    static SlotTimeline SlotTimelines(const SkeletonData& data, const std::string& slotName,
                                      const Json& timelines, const std::string& slotAt, float& lastKey) {
        // Works like BoneTimelines, with the slot index in place of the bone and the same running
        // lastKey.
        SlotTimeline timeline;
        timeline.slot = data.FindSlot(slotName);
        if (timeline.slot < 0) Fail(slotAt, "unknown slot \"" + slotName + "\"");
        RequireObject(timelines, slotAt);
        for (const auto& [kind, keys] : timelines.items()) {
            const std::string keysAt = slotAt + "." + kind;
            if (kind == "attachment") {
                timeline.attachment = ReadKeys<AttachmentKey>(
                    keys, keysAt, [](const Json& k, const std::string& w, AttachmentKey& key) {
                        // The key must be written out even to empty the slot, so that a forgotten
                        // name is not taken for a wish to hide the attachment. For null, key.name
                        // stays empty. No curve is read, as a name cannot be blended.
                        const auto name = k.find("name");
                        if (name == k.end()) Fail(w, "missing \"name\" (null empties the slot)");
                        if (name->is_string()) {
                            key.name = name->get<std::string>();
                        } else if (!name->is_null()) {
                            Fail(w + ".name", "expected a string or null");
                        }
                    });
                lastKey = std::max(lastKey, LastTime(timeline.attachment));
            } else if (kind == "color") {
                timeline.color =
                    ReadKeys<ColorKey>(keys, keysAt, [](const Json& k, const std::string& w, ColorKey& key) {
                        // Required here, unlike the colour of a slot or attachment, which falls
                        // back to white: a colour key without a colour has nothing to say.
                        key.value = ParseColor(ReadString(k, "color", w, true), w + ".color");
                        key.curve = ReadCurve(k, w);
                    });
                lastKey = std::max(lastKey, LastTime(timeline.color));
            } else {
                Fail(keysAt, "unknown slot timeline (attachment or color)");
            }
        }
        return timeline;
    }

    static Animation OneAnimation(const SkeletonData& data, const std::string& name, const Json& body) {
        const std::string at = "animations." + name;
        RequireObject(body, at);
        Animation animation;
        animation.name = name;
        // Passed by reference through all bone and slot timelines below, it ends up as the latest
        // key time of the whole animation.
        float lastKey = 0.0f;
        if (const auto boneMap = body.find("bones"); boneMap != body.end()) {
            RequireObject(*boneMap, at + ".bones");
            for (const auto& [boneName, timelines] : boneMap->items())
                animation.bones.push_back(
                    BoneTimelines(data, boneName, timelines, at + ".bones." + boneName, lastKey));
        }
        if (const auto slotMap = body.find("slots"); slotMap != body.end()) {
            RequireObject(*slotMap, at + ".slots");
            for (const auto& [slotName, timelines] : slotMap->items())
                animation.slots.push_back(
                    SlotTimelines(data, slotName, timelines, at + ".slots." + slotName, lastKey));
        }
        // Without a duration the animation ends on its last key: keys at 0 and 0.8 give 0.8. A
        // larger value, say 1.0, adds 0.2 seconds after that key. An animation whose only keys are
        // at time 0 must state its duration, because the fallback of 0 is refused below.
        animation.duration = ReadFloat(body, "duration", lastKey, at);
        // A zero-length animation would complete endlessly when looped.
        if (animation.duration <= 0.0f) Fail(at + ".duration", "must be positive");
        // A key exactly at the duration is allowed, which the fallback above depends on.
        if (lastKey > animation.duration) Fail(at, "a key lies after the duration");
        return animation;
    }

    static void Animations(SkeletonData& data, const Json& root) {
        const auto animations = root.find("animations");
        if (animations == root.end()) return;
        RequireObject(*animations, "animations");
        for (const auto& [animationName, body] : animations->items())
            data._animations.push_back(OneAnimation(data, animationName, body));
    }
};

// The readers report trouble by throwing, so the first error ends the parse and the half-built
// data is dropped. On failure the result is null and `error` holds the reason; on success `error`
// is cleared, so text from an earlier call does not linger.
std::shared_ptr<const SkeletonData> SkeletonData::Parse(std::string_view text, std::string& error) {
    auto data = std::make_shared<SkeletonData>();
    try {
        const Json root = Json::parse(text.begin(), text.end());
        RequireObject(root, "skeleton file");
        Reader::Header(*data, root);
        Reader::Bones(*data, root);
        Reader::Slots(*data, root);
        Reader::Skins(*data, root);
        // Must follow both Slots and Skins, whose results it compares, and takes no JSON because
        // it works on what they stored.
        Reader::DefaultSkin(*data);
        Reader::Animations(*data, root);
    } catch (const Json::exception& e) {
        // Covers errors raised by the JSON library itself, such as broken syntax; failed checks on
        // well-formed JSON arrive as JsonRead::Error below.
        error = std::string("invalid JSON: ") + e.what();
        return nullptr;
    } catch (const JsonRead::Error& e) {
        error = e.what();
        return nullptr;
    }
    error.clear();
    return data;
}

// The index is also the bone's place in each Skeleton's own vector. -1 means not found, and
// callers must test for it before indexing. Reader::Bones calls this on the partly filled list.
int SkeletonData::FindBone(std::string_view name) const {
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        if (_bones[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The index is at once the slot's place in the draw order, its place in each Skeleton and the key
// under which skins store its attachments.
int SkeletonData::FindSlot(std::string_view name) const {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (_slots[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The pointer leads into _animations and is good only while this SkeletonData lives. Whoever keeps
// one should also hold the shared data, as AnimationState does.
const Animation* SkeletonData::FindAnimation(std::string_view name) const {
    for (const Animation& animation : _animations) {
        if (animation.name == name) return &animation;
    }
    return nullptr;
}

// Returns shared ownership, so a skin taken from here can outlive the data.
std::shared_ptr<const Skin> SkeletonData::FindSkin(std::string_view name) const {
    for (const auto& skin : _skins) {
        if (skin->Name() == name) return skin;
    }
    return nullptr;
}

// Compares region names, not attachment names, over all skins. The set reports a region used by
// five attachments once and sorts the result. This matters because Skeleton::Draw skips an
// attachment without a region and says nothing.
std::vector<std::string> SkeletonData::MissingRegions(const Atlas& atlas) const {
    std::set<std::string> missing;
    auto check = [&](const RegionAttachment& attachment) {
        if (!atlas.FindRegion(attachment.region)) missing.insert(attachment.region);
    };
    for (const auto& skin : _skins)
        skin->ForEach([&](int, const RegionAttachment& a) { check(a); });
    return {missing.begin(), missing.end()};
}

} // namespace Engine
