#include "platform/image/PngFile.h"

#include "core/AtomicFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <system_error>

namespace Engine {

std::shared_ptr<Image> ReadPngFile(const std::filesystem::path& file, std::string& error) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        error = file.string() + ": " + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = file.string() + ": " + SDL_GetError();
        return nullptr;
    }
    const int width = rgba->w;
    const int height = rgba->h;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    SDL_LockSurface(rgba);
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u,
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(width) * 4u);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return std::make_shared<Image>(width, height, std::move(pixels), file.stem().string());
}

bool WritePngFile(const std::filesystem::path& file, const Image& image, std::string& error) {
    if (image.Width() <= 0 || image.Height() <= 0) {
        error = file.string() + ": the image is empty";
        return false;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Pixels().data()), image.Width(),
                                           image.Height(), 32, image.Width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = file.string() + ": " + SDL_GetError();
        return false;
    }
    const bool saved = Core::ReplaceFileAtomically(
        file,
        [&](const std::filesystem::path& temp, std::string& why) {
            if (IMG_SavePNG(surface, temp.c_str()) == 0) return true;
            why = file.string() + ": " + IMG_GetError();
            return false;
        },
        error);
    SDL_FreeSurface(surface);
    return saved;
}

} // namespace Engine
