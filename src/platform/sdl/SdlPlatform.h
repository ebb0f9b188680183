// The desktop platform on SDL2: a resizable, high-DPI window (540 x 960 by default) showing the
// 1080 x 1920 reference canvas scaled to fit, SDL_ttf text, audio mixed on SDL's device, mouse, touch and
// keys. With no display it uses SDL's dummy video driver and draws with the software renderer, so the game
// still runs and can take screenshots; with no sound device it uses the dummy audio driver.
#pragma once

#include "engine/platform/IPlatform.h"
#include "engine/render/Image.h"
#include "engine/services/IAudioDevice.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {

class SdlRenderer;
class SdlAudioDevice;

struct SdlPlatformOptions {
    int width = 540;
    int height = 960;
    std::string title = "Floorbreaker";
    bool vsync = true;
    // Waits out the rest of each frame at the target rate (on top of vsync, or instead of it).
    bool frameLimiter = true;
    // Draws with our own rasterizer even when a display is there (golden images, benchmarks).
    bool software = false;
    // The player's choice of drawing: empty or "auto" (SDL's accelerated renderer unless it rasterises
    // on the CPU, then our own), "software" (our own), or the name of an SDL render driver ("opengl",
    // "opengles2", ...), used as it is.
    std::string renderer;
    bool hidden = false;
    bool audio = true;
    std::filesystem::path fontFile; // empty: Noto Sans CJK
    std::filesystem::path dataPath; // empty: the user's data directory
    // What the display keeps clear (a notch, rounded corners), in screen pixels. Desktop SDL cannot
    // tell, so it is given here (to try a phone's layout on the desktop).
    SafeInsets safeArea{};
};

// Whether an "accelerated" SDL renderer in fact rasterises on the CPU (Mesa's llvmpipe, softpipe or
// swrast): from the renderer's name and, for OpenGL, its GL_RENDERER string (empty when unknown).
bool IsCpuRasteriser(std::string_view rendererName, std::string_view glRenderer);
// Whether the game draws with its own rasterizer rather than the accelerated renderer it was given:
// on the player's word ("software", or a driver named), else when that renderer is a CPU one.
bool UsesOwnRasterizer(std::string_view setting, std::string_view rendererName, std::string_view glRenderer);

class SdlPlatform final : public IPlatform {
public:
    // Null with `error` set when SDL cannot give a window and renderer even with the dummy driver.
    static std::unique_ptr<SdlPlatform> Create(const SdlPlatformOptions& options, std::string& error);
    ~SdlPlatform() override;

    void PollEvents(std::vector<InputEvent>& out) override;
    IRenderer& Renderer() override;
    void Present(int targetFrameRate) override;
    void SetIdleWait(IdleWait wait) override { _idleWait = std::move(wait); }
    std::string SystemLanguage() const override;
    std::filesystem::path DataPath() const override;
    DeviceInfo Device() const override;
    bool OpenUrl(std::string_view url) override;
    bool IsInternetReachable() const override;
    SafeInsets SafeArea() const override { return _safeArea; }

    // The sound output: our mixer on SDL's audio device, or a silent device when audio is off or could not be
    // opened.
    IAudioDevice& Audio();

    // Keeps a copy of the next frame as it is presented (taken before SDL_RenderPresent, which may
    // discard the back buffer). Take it with TakeCapturedFrame after that frame.
    void CaptureNextFrame() { _captureNext = true; }
    std::shared_ptr<Image> TakeCapturedFrame() { return std::move(_captured); }
    // Input handed in by a driver (the bot on a real window); it arrives after the window's own events
    // of the next frame.
    void Queue(const InputEvent& event) { _queued.push_back(event); }

    bool UsesDummyVideo() const { return _dummyVideo; }
    // False while the window is hidden or minimised: frames then draw nothing.
    bool Shown() const;
    bool UsesSoftwareRenderer() const { return _software; }
    // Output size in pixels (twice the window size on a 2x high-DPI screen).
    void OutputSize(int& width, int& height) const;

private:
    // The pointer id of a finger; -1 for one not down (unless `down`, which gives it a free id).
    int PointerIdOf(std::int64_t fingerId, bool down);
    SdlPlatform() = default;
    Vec2 WindowToReference(float x, float y) const;
    std::shared_ptr<Image> ReadOutput() const;

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<SdlRenderer> _drawer;
    std::unique_ptr<SdlAudioDevice> _audio;
    std::unique_ptr<IAudioDevice> _silent;
    std::filesystem::path _dataPath;
    bool _dummyVideo = false;
    bool _software = false;
    bool _frameLimiter = true;
    bool _offscreen = false; // made hidden to be captured: drawn all the same
    IdleWait _idleWait;
    bool _captureNext = false;
    bool _mouseDown = false;
    std::vector<InputEvent> _queued;
    std::map<std::int64_t, int> _fingers; // SDL finger id -> pointer id, while down
    std::shared_ptr<Image> _captured;
    SafeInsets _safeArea;
    std::uint64_t _nextFrameAt = 0; // performance-counter ticks
};

} // namespace Engine
