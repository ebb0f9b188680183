// What the engine's loop needs from a platform (SDL2, headless): input, a renderer, presenting a frame
// at the target rate, and the few system services the game asks for by name.
// Positions in both directions are device pixels of the screen (Screen.h): the platform fits the screen
// to its window (Screen::FitTo) and scales between the two.
#pragma once

#include "engine/platform/InputEvent.h"
#include "engine/render/IRenderer.h"
#include "engine/render/Screen.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct DeviceInfo {
    std::string model;           // e.g. "Desktop"
    std::string operatingSystem; // e.g. "Linux"
};

class IPlatform {
public:
    virtual ~IPlatform() = default;

    // Appends every event that arrived since the last call, oldest first.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;

    virtual IRenderer& Renderer() = 0;

    // Shows what the renderer drew and returns when the next frame is due at `targetFrameRate`
    // (vsync and/or a limiter). A platform on the virtual clock returns at once.
    virtual void Present(int targetFrameRate) = 0;
    // What a limiter runs instead of sleeping until the next frame is due: it must return by `until`.
    // The application waits there for work posted from other threads and runs it, so a reply that comes
    // during the wait is handled before the next frame rather than at its start.
    using IdleWait = std::function<void(std::chrono::steady_clock::time_point until)>;
    // By value: the platforms keep it. NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetIdleWait(IdleWait wait) { (void)wait; }

    // System language as an IETF tag ("en-US", "ko-KR", "zh-TW", "ru-RU").
    virtual std::string SystemLanguage() const = 0;
    // Where the game keeps its own files (preferences, local save); created on first use.
    virtual std::filesystem::path DataPath() const = 0;
    virtual DeviceInfo Device() const = 0;
    // Hands the address to the system (browser, mail). False when the platform cannot.
    virtual bool OpenUrl(std::string_view url) = 0;
    virtual bool IsInternetReachable() const = 0;
    // Edges of the screen kept clear of notches, rounded corners and system bars (screen pixels).
    virtual SafeInsets SafeArea() const { return {}; }
};

} // namespace Engine
