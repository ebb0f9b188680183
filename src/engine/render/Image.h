// An RGBA pixel buffer with a process-unique id. Asset packs and generated art produce images; renderers
// cache their own copy (a texture) under the id and may drop it once the image is gone.
#pragma once

#include "engine/render/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Image {
public:
    // Pixels are 4 bytes each (R, G, B, A, straight alpha), rows top to bottom without padding.
    // A pixel vector of the wrong size is refused: the image is then 0 x 0.
    Image(int width, int height, std::vector<std::uint8_t> rgba, std::string name = {});
    // A width x height image filled with one colour.
    static std::shared_ptr<Image> Filled(int width, int height, Color color, std::string name = {});

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::uint64_t Id() const { return _id; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::string& Name() const { return _name; }
    const std::vector<std::uint8_t>& Pixels() const { return _pixels; }

    Color PixelAt(int x, int y) const;
    // Writes one pixel; bumps Version() so a renderer re-uploads its copy.
    void SetPixel(int x, int y, Color color);
    // Changes on every edit after construction.
    std::uint32_t Version() const { return _version; }

private:
    std::uint64_t _id;
    int _width = 0;
    int _height = 0;
    std::string _name;
    std::vector<std::uint8_t> _pixels;
    std::uint32_t _version = 0;
};

using ImagePtr = std::shared_ptr<const Image>;

} // namespace Engine
