/*
 * Stands in for a real device: queued input is handed out once, at the next poll, the latest draw
 * list is kept, and opened addresses are only recorded. Text is measured for real, but pixels are
 * drawn only on request, from that kept list. The constructor and destructor also set and reset
 * the shared Screen, so its shape follows the platform's lifetime.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "platform/raster/SoftwareCanvas.h"
#include "platform/raster/StbGlyphSource.h"
#include "platform/raster/TextLayout.h"

#include <cstdlib>
#include <unistd.h>

namespace Engine {

// The layout is built on the glyph source, so _glyphs must stay declared before _text.
RecordingRenderer::RecordingRenderer()
    : _glyphs(std::make_unique<StbGlyphSource>(kDefaultFontFile)),
      _text(std::make_unique<TextLayout>(*_glyphs)) {}
RecordingRenderer::~RecordingRenderer() = default;

TextMetrics RecordingRenderer::MeasureText(std::string_view text, const TextStyle& style, Vec2 box) {
    return _text->Measure(text, style, box);
}

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options) : _options(std::move(options)) {
    if (_options.dataPath.empty()) {
        // A folder of this platform's own (mkdtemp), so runs in parallel never share preferences or
        // saves; it goes with the platform.
        std::string pattern = (std::filesystem::temp_directory_path() / "fb-headless-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) != nullptr) {
            _options.dataPath = pattern;
            _ownDataPath = true;
        } else {
            _options.dataPath =
                std::filesystem::temp_directory_path() / ("fb-headless-" + std::to_string(::getpid()));
        }
    }
    Screen::FitTo(_options.display.x, _options.display.y);
}

HeadlessPlatform::~HeadlessPlatform() {
    Screen::Reset();
    // A folder given by the caller is never deleted, since its data may be needed later.
    if (_ownDataPath) {
        std::error_code ignored;
        std::filesystem::remove_all(_options.dataPath, ignored);
    }
}

void HeadlessPlatform::PollEvents(std::vector<InputEvent>& out) {
    out.insert(out.end(), _queued.begin(), _queued.end());
    _queued.clear();
}

std::filesystem::path HeadlessPlatform::DataPath() const {
    std::error_code ec;
    std::filesystem::create_directories(_options.dataPath, ec);
    return _options.dataPath;
}

bool HeadlessPlatform::OpenUrl(std::string_view url) {
    _urls.emplace_back(url);
    return true;
}

std::shared_ptr<Image> HeadlessPlatform::RenderLastFrame(int width, int height, std::string& error) {
    // The canvas is kept between calls and rebuilt only when the size changes.
    if (!_canvas || _canvas->Width() != width || _canvas->Height() != height) {
        _canvas = SoftwareCanvas::Create(width, height, error);
        if (!_canvas) return nullptr;
    }
    return _canvas->Render(_renderer.LastFrame());
}

} // namespace Engine
