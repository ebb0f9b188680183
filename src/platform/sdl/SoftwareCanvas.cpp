/*
 * Pairs an in-memory SDL surface with a software SDL_Renderer and an SdlRenderer that draws into
 * that same surface. Render submits a draw list, then copies the pixels out as an Image.
 */
#include "platform/sdl/SoftwareCanvas.h"

#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

namespace Engine {

std::unique_ptr<SoftwareCanvas> SoftwareCanvas::Create(int width, int height, std::string& error,
                                                       const std::filesystem::path& fontFile) {
    auto canvas = std::unique_ptr<SoftwareCanvas>(new SoftwareCanvas());
    canvas->_width = width;
    canvas->_height = height;
    canvas->_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    // A failed step returns null, and the half-built canvas goes with its unique_ptr. The
    // destructor skips pointers that were never set.
    if (!canvas->_surface) {
        error = std::string("SDL surface: ") + SDL_GetError();
        return nullptr;
    }
    canvas->_renderer = SDL_CreateSoftwareRenderer(canvas->_surface);
    if (!canvas->_renderer) {
        error = std::string("SDL software renderer: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it must be set before anything is drawn.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    canvas->_drawer = std::make_unique<SdlRenderer>(
        canvas->_renderer, fontFile.empty() ? std::filesystem::path(kDefaultFontFile) : fontFile,
        canvas->_surface);
    return canvas;
}

SoftwareCanvas::~SoftwareCanvas() {
    // The drawer holds raw pointers to both others, and the renderer draws into the surface, hence
    // this order.
    _drawer.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
}

IRenderer& SoftwareCanvas::Renderer() {
    return *_drawer;
}

std::shared_ptr<Image> SoftwareCanvas::Render(const DrawList& list) {
    _drawer->Submit(list);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) *
                                     4u);
    SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), _width * 4);
    return std::make_shared<Image>(_width, _height, std::move(pixels), "frame");
}

} // namespace Engine
