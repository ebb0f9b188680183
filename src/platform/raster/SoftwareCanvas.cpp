// A framebuffer of our own under the software renderer, read back as an RGBA image.
#include "platform/raster/SoftwareCanvas.h"

#include "platform/raster/SoftwareRenderer.h"

namespace Engine {

// Owns a block of pixels and points a SoftwareRenderer at it, so that Render can submit a list and
// copy the result out as bytes. Create refuses a bad size, allocates zeroed pixels and hands their
// address to the renderer, which keeps it; _pixels must therefore not be resized afterwards.
std::unique_ptr<SoftwareCanvas> SoftwareCanvas::Create(int width, int height, std::string& error,
                                                       const std::filesystem::path& fontFile) {
    if (width <= 0 || height <= 0) {
        error = "a canvas of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return nullptr;
    }
    auto canvas = std::unique_ptr<SoftwareCanvas>(new SoftwareCanvas());
    canvas->_width = width;
    canvas->_height = height;
    canvas->_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    canvas->_drawer = std::make_unique<SoftwareRenderer>(
        fontFile.empty() ? std::filesystem::path(kDefaultFontFile) : fontFile);
    canvas->_drawer->SetTarget(canvas->_pixels.data(), width, height, width);
    return canvas;
}

// Defined here, where SoftwareRenderer is a complete type, because the unique_ptr has to delete
// it.
SoftwareCanvas::~SoftwareCanvas() = default;

IRenderer& SoftwareCanvas::Renderer() {
    return *_drawer;
}

// When the renderer skips a repeated list, _pixels still holds that drawing, so the copy is
// complete.
std::shared_ptr<Image> SoftwareCanvas::Render(const DrawList& list) {
    _drawer->Submit(list);
    std::vector<std::uint8_t> rgba(_pixels.size() * 4u);
    for (std::size_t i = 0; i < _pixels.size(); ++i) {
        const std::uint32_t p = _pixels[i];
        // 0x00112233 becomes the bytes 11 22 33 FF.
        rgba[i * 4] = static_cast<std::uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
        rgba[i * 4 + 3] = 255;
    }
    return std::make_shared<Image>(_width, _height, std::move(rgba), "frame");
}

} // namespace Engine
