// Draws draw lists into memory with our software renderer, no window needed: the headless platform's
// PNG frames, the asset tools' sheets and tests. Its pixels match what the SDL platform shows with its
// software renderer at the same size.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/IRenderer.h"
#include "engine/render/Image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class SoftwareRenderer;

class SoftwareCanvas {
public:
    // Null with `error` set when the canvas cannot be made (a size that is not positive).
    static std::unique_ptr<SoftwareCanvas> Create(int width, int height, std::string& error,
                                                  const std::filesystem::path& fontFile = {});
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    // Draws the list and returns the pixels.
    std::shared_ptr<Image> Render(const DrawList& list);
    // The SoftwareRenderer that draws it.
    IRenderer& Renderer();
    int Width() const { return _width; }
    int Height() const { return _height; }

private:
    SoftwareCanvas() = default;

    std::vector<std::uint32_t> _pixels; // 0x00RRGGBB
    std::unique_ptr<SoftwareRenderer> _drawer;
    int _width = 0;
    int _height = 0;
};

} // namespace Engine
