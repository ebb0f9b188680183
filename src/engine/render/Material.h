// Named colour properties that renderers read: "_Color" tints everything, "_ColorLow" and "_ColorHigh"
// tint the bottom and the top edge (a vertical gradient, as a sky uses).
#pragma once

#include "engine/render/Types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Material {
public:
    void SetColor(std::string_view name, Color color) { _colors.insert_or_assign(std::string(name), color); }
    std::optional<Color> GetColor(std::string_view name) const {
        const auto it = _colors.find(name);
        if (it == _colors.end()) return std::nullopt;
        return it->second;
    }
    bool HasProperty(std::string_view name) const { return _colors.find(name) != _colors.end(); }

private:
    std::map<std::string, Color, std::less<>> _colors;
};

} // namespace Engine
