// The platform with no window: input comes from whoever queues it (the test driver, a bot), frames are
// recorded instead of shown, sound is silent, and the loop runs on the virtual clock. A recorded frame
// can still be drawn to pixels through our software renderer. No SDL.
#pragma once

#include "engine/platform/IPlatform.h"
#include "engine/render/Image.h"
#include "engine/services/SilentAudioDevice.h"

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class SoftwareCanvas;
class StbGlyphSource;
class TextLayout;

// Keeps the last frame's draw list; measures text with the real font through the text layout every
// platform shares, so a headless layout has exactly the lines a phone shows.
class RecordingRenderer final : public IRenderer {
public:
    RecordingRenderer();
    ~RecordingRenderer() override;
    void Submit(const DrawList& list) override {
        _last = list;
        ++_frames;
    }
    TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) override;
    const DrawList& LastFrame() const { return _last; }
    std::uint64_t Frames() const { return _frames; }

private:
    DrawList _last;
    std::uint64_t _frames = 0;
    std::unique_ptr<StbGlyphSource> _glyphs;
    std::unique_ptr<TextLayout> _text;
};

struct HeadlessOptions {
    std::string systemLanguage = "en-US";
    std::filesystem::path dataPath; // empty: a fresh folder of the platform's own, removed with it
    bool internetReachable = true;
    // The phone's display in pixels: the screen takes its aspect (Screen::FitTo) while the platform lives.
    Vec2 display = kReferenceSize;
    SafeInsets safeArea{}; // what that display keeps clear, in screen pixels
};

class HeadlessPlatform final : public IPlatform {
public:
    explicit HeadlessPlatform(HeadlessOptions options = {});
    ~HeadlessPlatform() override;

    void PollEvents(std::vector<InputEvent>& out) override;
    IRenderer& Renderer() override { return _renderer; }
    void Present(int targetFrameRate) override { ++_presented; }
    std::string SystemLanguage() const override { return _options.systemLanguage; }
    std::filesystem::path DataPath() const override;
    DeviceInfo Device() const override { return {"Headless", "Linux"}; }
    bool OpenUrl(std::string_view url) override;
    bool IsInternetReachable() const override { return _options.internetReachable; }
    SafeInsets SafeArea() const override { return _options.safeArea; }
    void SetSafeArea(SafeInsets insets) { _options.safeArea = insets; }

    // Input for the next frame, in device pixels of the screen.
    void Queue(const InputEvent& event) { _queued.push_back(event); }
    SilentAudioDevice& Audio() { return _audio; }
    RecordingRenderer& Recorder() { return _renderer; }
    const std::vector<std::string>& OpenedUrls() const { return _urls; }
    std::uint64_t FramesPresented() const { return _presented; }
    void SetSystemLanguage(std::string tag) { _options.systemLanguage = std::move(tag); }
    void SetInternetReachable(bool reachable) { _options.internetReachable = reachable; }

    // The last recorded frame drawn by the software renderer at width x height. Null with `error`
    // set when it cannot draw.
    std::shared_ptr<Image> RenderLastFrame(int width, int height, std::string& error);

private:
    HeadlessOptions _options;
    RecordingRenderer _renderer;
    SilentAudioDevice _audio;
    std::deque<InputEvent> _queued;
    std::vector<std::string> _urls;
    std::uint64_t _presented = 0;
    std::unique_ptr<SoftwareCanvas> _canvas;
    bool _ownDataPath = false;
};

} // namespace Engine
