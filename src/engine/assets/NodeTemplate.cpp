/*
 * Reads a tree of nodes from JSON text by recursion: ReadNode fills one node, calls itself for
 * each child and returns the finished subtree by value. A failed check at any depth throws through
 * all levels to Parse, which reports it and returns null, so the caller gets a whole tree or none.
 */
#include "engine/assets/NodeTemplate.h"

#include "engine/assets/JsonRead.h"

namespace Engine {

namespace {

// Bounds the recursion, and with it the stack a file can use. The root is depth 0, so 33 levels
// are accepted and a 34th fails.
constexpr int kMaxDepth = 32;

NodeTemplate ReadNode(const nlohmann::json& item, const std::string& where, int depth) {
    using namespace JsonRead;
    if (depth > kMaxDepth) Fail(where, "nested too deeply");
    Object(item, where);
    NodeTemplate node;
    node.name = String(item, "name", where);
    if (node.name.empty()) Fail(where, "missing \"name\"");
    node.tag = String(item, "tag", where);
    node.active = Bool(item, "active", true, where);
    node.position = Pair(item, "position", {}, where);
    node.scale = Pair(item, "scale", {1.0f, 1.0f}, where);
    node.rotation = Number(item, "rotation", 0.0f, where);
    node.size = Pair(item, "size", {}, where);
    node.sprite = String(item, "sprite", where);
    node.color = ColorValue(item, "color", Color::White(), where);
    node.text = String(item, "text", where);
    if (const auto components = item.find("components"); components != item.end()) {
        Object(*components, where + ".components");
        // Settings are turned back into text without checking their shape, which is left to the
        // component's maker. {"BonusItem": {"value": 5}} stores {"value":5} under "BonusItem".
        for (const auto& [type, settings] : components->items())
            node.components.emplace(type, settings.dump());
    }
    if (const auto children = item.find("children"); children != item.end()) {
        if (!children->is_array()) Fail(where + ".children", "expected an array");
        for (std::size_t i = 0; i < children->size(); ++i) {
            node.children.push_back(
                ReadNode((*children)[i], where + ".children[" + std::to_string(i) + "]", depth + 1));
        }
    }
    return node;
}

} // namespace

std::shared_ptr<const NodeTemplate> NodeTemplate::Parse(std::string_view json, std::string& error) {
    try {
        const auto root = nlohmann::json::parse(json.begin(), json.end());
        return std::make_shared<const NodeTemplate>(ReadNode(root, "template", 0));
    } catch (const nlohmann::json::exception& e) {
        error = std::string("invalid JSON: ") + e.what();
    } catch (const JsonRead::Error& e) {
        error = e.what();
    }
    return nullptr;
}

} // namespace Engine
