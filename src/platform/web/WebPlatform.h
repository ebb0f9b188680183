// The browser platform: the game's frame drawn by the software rasterizer into a <canvas> at the
// device's real pixel size, touch (every finger with its own id) and mouse input, Escape and the
// browser's back as the back key, the page's visibility as pause and resume, the safe area from CSS
// env(safe-area-inset-*), and the save folder kept in IndexedDB.
#pragma once

#include "engine/platform/IPlatform.h"
#include "engine/services/SilentAudioDevice.h"
#include "platform/web/WebRenderer.h"

#include <map>
#include <string>
#include <vector>

namespace Engine {

class WebPlatform final : public IPlatform {
public:
    // The save folder, an IndexedDB-backed file system mounted by the page's start-up.
    static constexpr const char* kDataPath = "/save";

    // The fonts, shipped in the page's file system where the desktop has them, so every part of the
    // program (the headless test platform too) finds them.
    static constexpr const char* kFontFile = kDefaultFontFile;

    // Listens on the canvas with the CSS selector `canvas` ("#game").
    explicit WebPlatform(std::string canvas = "#game");
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void PollEvents(std::vector<InputEvent>& out) override;
    IRenderer& Renderer() override { return _renderer; }
    // Hands the frame to the canvas; the browser's animation frame paces the loop.
    void Present(int targetFrameRate) override;
    std::string SystemLanguage() const override;
    std::filesystem::path DataPath() const override { return kDataPath; }
    DeviceInfo Device() const override;
    bool OpenUrl(std::string_view url) override;
    bool IsInternetReachable() const override;
    SafeInsets SafeArea() const override { return _safeArea; }

    // Matches the canvas to its CSS size times devicePixelRatio (and the safe area), when either changed.
    // True when the size changed.
    bool Fit();
    void Queue(const InputEvent& event) { _queued.push_back(event); }
    WebRenderer& Drawer() { return _renderer; }
    // Screen pixels (device space, y down) to the page's CSS pixels over the canvas.
    Vec2 ScreenToCss(Vec2 screen) const {
        return (screen * _renderer.Scale() + _renderer.Offset()) / static_cast<float>(_pixelRatio);
    }
    // Milliseconds the last Present took to hand the frame over.
    double LastPresentMs() const { return _presentMs; }

    // Called by the page's listeners (C functions in WebPlatform.cpp).
    void OnTouch(int type, const void* event);
    void OnMouse(int type, const void* event);
    void OnBack() { Queue(InputEvent::Of(EInputType::Back)); }

private:
    int PointerIdOf(long fingerId, bool down);
    Vec2 CssToScreen(float x, float y) const;

    std::string _canvas;
    WebRenderer _renderer;
    std::vector<InputEvent> _queued;
    std::map<long, int> _fingers; // the browser's touch identifier -> pointer id, while down
    bool _mouseDown = false;
    double _pixelRatio = 1.0;
    double _cssWidth = 0.0, _cssHeight = 0.0;
    SafeInsets _safeArea;
    double _presentMs = 0.0;
};

} // namespace Engine
