// Draws draw lists into memory with SDL's software renderer, no window needed: the headless platform's
// PNG frames. Its pixels match what the SDL platform shows with its software renderer at the same size.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/IRenderer.h"
#include "engine/render/Image.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Surface;
struct SDL_Renderer;

namespace Engine {

class SdlRenderer;

class SoftwareCanvas {
public:
    // Null with `error` set when SDL cannot make the surface or renderer.
    static std::unique_ptr<SoftwareCanvas> Create(int width, int height, std::string& error,
                                                  const std::filesystem::path& fontFile = {});
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    // Draws the list and returns the pixels.
    std::shared_ptr<Image> Render(const DrawList& list);
    IRenderer& Renderer();
    int Width() const { return _width; }
    int Height() const { return _height; }

private:
    SoftwareCanvas() = default;

    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<SdlRenderer> _drawer;
    int _width = 0;
    int _height = 0;
};

} // namespace Engine
