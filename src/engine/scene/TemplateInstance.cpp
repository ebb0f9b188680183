/*
 * Turns a node template into live nodes by walking its tree depth first. InstantiateTemplate
 * creates the root and Fill sets up each node, then calls itself for the children. The kind of the
 * parent, rect or point, is passed down the whole tree and decides how nodes are placed and which
 * picture component they get. Problems with pictures and components are collected in one warnings
 * string while the walk goes on.
 */
#include "engine/scene/TemplateInstance.h"

#include "engine/assets/AssetPack.h"
#include "engine/object/Node.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

namespace Engine {

namespace {

// Appends to what the caller's string already holds, so two problems read as "first; second".
void Warn(std::string& warnings, const std::string& message) {
    if (!warnings.empty()) warnings += "; ";
    warnings += message;
}

AssetResult<Sprite> FindSprite(const AssetPack& pack, const std::string& name) {
    // Only the first slash splits: "UI/icons/star" is region "icons/star" of atlas "UI".
    const auto slash = name.find('/');
    if (slash == std::string::npos) return pack.GetSprite(name);
    return pack.GetAtlasSprite(name.substr(0, slash), name.substr(slash + 1));
}

void Fill(Node& node, const NodeTemplate& source, const AssetPack& pack,
          const TemplateComponentMakers& makers, std::string& warnings) {
    node.SetTag(source.tag.empty() ? "Untagged" : source.tag);
    node.SetLocalRotation(source.rotation);
    node.SetLocalScale(source.scale);
    if (node.IsRect()) {
        // Both sides must be positive for the authored size to count; a size of 100 x 0 keeps the
        // node's own SizeDelta.
        const Vec2 size = source.size.x > 0.0f && source.size.y > 0.0f ? source.size : node.SizeDelta();
        node.Place({0.5f, 0.5f}, size, source.position);
    } else {
        node.SetLocalPosition(source.position);
    }
    if (!source.sprite.empty()) {
        const auto sprite = FindSprite(pack, source.sprite);
        if (!sprite) {
            Warn(warnings, source.name + ": " + sprite.Error());
        } else if (node.IsRect()) {
            auto& image = node.AddComponent<ImageView>();
            image.SetSprite(*sprite);
            image.SetColor(source.color);
        } else {
            auto& renderer = node.AddComponent<SpriteRenderer>();
            renderer.SetSprite(*sprite);
            renderer.SetColor(source.color);
            if (source.size.x > 0.0f && source.size.y > 0.0f) renderer.SetSize(source.size);
        }
    }
    if (!source.text.empty() && node.IsRect()) {
        auto& text = node.AddComponent<Text>(source.text);
        text.SetColor(source.color);
    }
    // Makers run after the picture and text are added but before any child exists, so a maker can
    // look up the former and not the latter.
    for (const auto& [type, settings] : source.components) {
        const auto maker = makers.find(type);
        if (maker == makers.end()) {
            Warn(warnings, source.name + ": no maker for the component \"" + type + "\"");
            continue;
        }
        maker->second(node, settings);
    }
    // Children take the kind of this node, and each subtree is complete, its active flag included,
    // before the next one starts.
    for (const NodeTemplate& child : source.children) {
        Node& made =
            node.CreateChild(child.name, node.IsRect() ? ETransformKind::Rect : ETransformKind::Point);
        Fill(made, child, pack, makers, warnings);
    }
    // Inactive last, so that the components above were added to a live node like any other.
    node.SetActive(source.active);
}

} // namespace

Node& InstantiateTemplate(const NodeTemplate& source, Node& parent, const AssetPack& pack,
                          const TemplateComponentMakers& makers, std::string& warnings) {
    // Under a canvas a template is UI: rect nodes with image views, sized in canvas pixels as authored.
    Node& node =
        parent.CreateChild(source.name, parent.IsRect() ? ETransformKind::Rect : ETransformKind::Point);
    Fill(node, source, pack, makers, warnings);
    return node;
}

} // namespace Engine
