/*
 * Hands queued input to the loop once and draws the last recorded frame on request, so input
 * enters by Queue and leaves by PollEvents, and a frame enters by Submit and leaves by
 * RenderLastFrame.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "platform/sdl/SdlText.h"
#include "platform/sdl/SoftwareCanvas.h"

namespace Engine {

RecordingRenderer::RecordingRenderer() : _text(std::make_unique<SdlText>(nullptr, kDefaultFontFile)) {}
RecordingRenderer::~RecordingRenderer() = default;

TextMetrics RecordingRenderer::MeasureText(std::string_view text, const TextStyle& style, Vec2 box) {
    return _text->Measure(text, style, box);
}

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options) : _options(std::move(options)) {
    if (_options.dataPath.empty())
        _options.dataPath = std::filesystem::temp_directory_path() / "floorbreaker-headless";
}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::PollEvents(std::vector<InputEvent>& out) {
    // Appends, so events already in `out` stay ahead of the queued ones.
    out.insert(out.end(), _queued.begin(), _queued.end());
    _queued.clear();
}

std::filesystem::path HeadlessPlatform::DataPath() const {
    std::error_code ec;
    // The error_code form reports failure without throwing; the path is returned either way.
    std::filesystem::create_directories(_options.dataPath, ec);
    return _options.dataPath;
}

bool HeadlessPlatform::OpenUrl(std::string_view url) {
    _urls.emplace_back(url);
    return true;
}

std::shared_ptr<Image> HeadlessPlatform::RenderLastFrame(int width, int height, std::string& error) {
    // The canvas is reused until the size changes. A failed Create leaves it null, so the next
    // call tries again.
    if (!_canvas || _canvas->Width() != width || _canvas->Height() != height) {
        _canvas = SoftwareCanvas::Create(width, height, error);
        if (!_canvas) return nullptr;
    }
    return _canvas->Render(_renderer.LastFrame());
}

} // namespace Engine
