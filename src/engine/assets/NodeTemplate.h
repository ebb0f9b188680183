// A node template as an asset: a small tree of named nodes with their placement, picture and text,
// instantiated under a parent when the game needs one (the bonus item, for instance).
#pragma once

#include "engine/render/Types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct NodeTemplate {
    std::string name;
    std::string tag;
    bool active = true;
    Vec2 position; // local, in the parent's units
    Vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f; // degrees
    Vec2 size;             // a UI rectangle's size, or a sprite's drawn size; 0 keeps the sprite's own
    std::string sprite;    // sprite asset of the same pack, or "Atlas/region"
    Color color = Color::White();
    std::string text;
    // Settings for game components added by name ("BonusItem": {...}); kept as JSON text.
    std::map<std::string, std::string> components;
    std::vector<NodeTemplate> children;

    static std::shared_ptr<const NodeTemplate> Parse(std::string_view json, std::string& error);
};

} // namespace Engine
