// The screen the engine lays out and draws for. Screens are authored on the 1080 x 1920 reference
// canvas; the screen itself takes the window's aspect (see EScreenMatch), so a 19.5:9 or a 4:3 phone is
// filled, not letterboxed: one axis keeps its reference length and the other grows or shrinks.
// Device space (platform input and draw lists) has y down; screen space (what game code sees, like
// canvases and cameras) has its origin bottom-left and y up. Viewport space is screen space over size.
#pragma once

#include "engine/render/Types.h"

#include <cstdint>

namespace Engine {

inline constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};

// Which reference length the screen keeps when the window's aspect differs from 9:16.
enum class EScreenMatch : std::uint8_t {
    Width,  // always 1080 wide; taller windows give more height, wider ones less
    Height, // always 1920 high
    Expand, // whichever keeps the whole reference canvas on screen: tall phones match width, 4:3 height
};

// Space kept clear of notches, rounded corners and system bars, in screen pixels from each edge.
struct SafeInsets {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    bool operator==(const SafeInsets&) const = default;
};

struct Screen {
    // The screen's size in screen pixels (the reference size until a platform fits it to a window).
    static Vec2 Size() { return Current(); }
    static float Width() { return Current().x; }
    static float Height() { return Current().y; }
    static Vec2 DeviceToScreen(Vec2 device) { return {device.x, Current().y - device.y}; }
    static Vec2 ScreenToDevice(Vec2 screen) { return {screen.x, Current().y - screen.y}; }
    static Vec2 ScreenToViewport(Vec2 screen) { return {screen.x / Width(), screen.y / Height()}; }
    static Vec2 ViewportToScreen(Vec2 viewport) { return {viewport.x * Width(), viewport.y * Height()}; }
    // Screen space (y up) to device space (y down) as an affine map.
    static Affine ScreenToDeviceMap() { return {1, 0, 0, -1, 0, Current().y}; }

    static EScreenMatch Match() { return MatchSetting(); }
    static void SetMatch(EScreenMatch match) { MatchSetting() = match; }
    // The screen size for an output of `width` x `height` pixels under Match().
    static Vec2 SizeFor(float width, float height);
    // Makes the screen fit that output (the platform calls it when the window opens or changes).
    static void FitTo(float width, float height) { Current() = SizeFor(width, height); }
    // Back to the reference size (a platform going away).
    static void Reset() { Current() = kReferenceSize; }

private:
    static Vec2& Current() {
        static Vec2 size = kReferenceSize;
        return size;
    }
    static EScreenMatch& MatchSetting() {
        static EScreenMatch match = EScreenMatch::Expand;
        return match;
    }
};

inline Vec2 Screen::SizeFor(float width, float height) {
    if (!(width > 0.0f) || !(height > 0.0f)) return kReferenceSize;
    const float aspect = width / height;
    const float reference = kReferenceSize.x / kReferenceSize.y;
    EScreenMatch match = Match();
    if (match == EScreenMatch::Expand)
        match = aspect < reference ? EScreenMatch::Width : EScreenMatch::Height;
    if (match == EScreenMatch::Width) return {kReferenceSize.x, kReferenceSize.x / aspect};
    return {kReferenceSize.y * aspect, kReferenceSize.y};
}

} // namespace Engine
