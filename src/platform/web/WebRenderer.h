// The page's frame: the shared software renderer draws the engine's draw lists into a buffer of the
// canvas's device pixels (0xAARRGGBB words), which the platform hands to the canvas. A frame the same as
// the last one is neither drawn nor handed over again.
#pragma once

#include "engine/render/IRenderer.h"
#include "platform/raster/SoftwareRenderer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Engine {

class WebRenderer final : public IRenderer {
public:
    explicit WebRenderer(std::filesystem::path fontFile) : _drawer(std::move(fontFile)) {}

    // The frame's size in device pixels; the screen is fitted to it.
    void Resize(int width, int height);
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint32_t>& Frame() const { return _frame; }
    // Whether the frame changed since the canvas last took it.
    bool Changed() const { return _changed; }
    // The canvas shows the frame as it stands.
    void MarkShown() { _changed = false; }

    void Submit(const DrawList& list) override;
    TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) override {
        return _drawer.MeasureText(text, style, box);
    }

    // Output pixels to screen pixels (pointer input), and back.
    Vec2 ToReference(Vec2 output) const { return (output - _drawer.Offset()) / _drawer.Scale(); }
    float Scale() const { return _drawer.Scale(); }
    Vec2 Offset() const { return _drawer.Offset(); }
    const SoftwareRenderer& Drawer() const { return _drawer; }

private:
    SoftwareRenderer _drawer;
    int _width = 0;
    int _height = 0;
    bool _changed = true;
    std::vector<std::uint32_t> _frame;
};

} // namespace Engine
