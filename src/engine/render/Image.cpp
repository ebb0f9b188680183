// Image ids come from one counter so that no two images, even after one is freed, share an id.
#include "engine/render/Image.h"

#include <atomic>

namespace Engine {

namespace {
// Atomic, so images created on different threads still get different ids. Relaxed order is enough
// because only the uniqueness of the number matters.
std::atomic<std::uint64_t> gNextImageId{1};
}

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, std::string name)
    : _id(gNextImageId.fetch_add(1, std::memory_order_relaxed)), _name(std::move(name)) {
    // A 2 x 3 image needs exactly 24 bytes. The factors are widened before multiplying so that
    // large sizes do not overflow int. A refused image still has its id and name.
    const bool sizeOk =
        width > 0 && height > 0 &&
        rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    if (sizeOk) {
        _width = width;
        _height = height;
        _pixels = std::move(rgba);
    }
}

std::shared_ptr<Image> Image::Filled(int width, int height, Color color, std::string name) {
    // Checked before the buffer is sized, since a negative int cast to size_t would become a huge
    // count. The caller gets an empty image, not null.
    if (width <= 0 || height <= 0)
        return std::make_shared<Image>(0, 0, std::vector<std::uint8_t>{}, std::move(name));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    return std::make_shared<Image>(width, height, std::move(pixels), std::move(name));
}

Color Image::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color::Clear();
    // In an image 10 pixels wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + x) * 4u;
    return {_pixels[at], _pixels[at + 1], _pixels[at + 2], _pixels[at + 3]};
}

void Image::SetPixel(int x, int y, Color color) {
    // A write outside the image is dropped and leaves the version as it was.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + x) * 4u;
    _pixels[at] = color.r;
    _pixels[at + 1] = color.g;
    _pixels[at + 2] = color.b;
    _pixels[at + 3] = color.a;
    ++_version;
}

} // namespace Engine
