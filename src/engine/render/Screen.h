// The screen the engine lays out and draws for: the 1080 x 1920 reference canvas, whatever the window.
// Device space (platform input and draw lists) has y down; screen space (what game code sees, like
// canvases and cameras) has its origin bottom-left and y up. Viewport space is screen space over size.
#pragma once

#include "engine/render/Types.h"

namespace Engine {

inline constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};

struct Screen {
    static constexpr float Width() { return kReferenceSize.x; }
    static constexpr float Height() { return kReferenceSize.y; }
    static constexpr Vec2 DeviceToScreen(Vec2 device) { return {device.x, kReferenceSize.y - device.y}; }
    static constexpr Vec2 ScreenToDevice(Vec2 screen) { return {screen.x, kReferenceSize.y - screen.y}; }
    static constexpr Vec2 ScreenToViewport(Vec2 screen) { return {screen.x / Width(), screen.y / Height()}; }
    static constexpr Vec2 ViewportToScreen(Vec2 viewport) {
        return {viewport.x * Width(), viewport.y * Height()};
    }
    // Screen space (y up) to device space (y down) as an affine map.
    static constexpr Affine ScreenToDeviceMap() { return {1, 0, 0, -1, 0, kReferenceSize.y}; }
};

} // namespace Engine
