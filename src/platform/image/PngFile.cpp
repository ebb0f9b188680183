// PNG files as engine images through stb_image and stb_image_write: no SDL, so the headless platform,
// the tools and the browser build can all read and write them.
#include "platform/image/PngFile.h"

#include "core/AtomicFile.h"

// The implementations live here, private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <cstring>
#include <stb_image.h>
#include <stb_image_write.h>
#include <system_error>

namespace Engine {

std::shared_ptr<Image> ReadPngFile(const std::filesystem::path& file, std::string& error) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* loaded = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!loaded) {
        error =
            file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "not a readable image");
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(loaded, loaded + static_cast<std::size_t>(width) *
                                                          static_cast<std::size_t>(height) * 4u);
    stbi_image_free(loaded);
    return std::make_shared<Image>(width, height, std::move(pixels), file.stem().string());
}

bool WritePngFile(const std::filesystem::path& file, const Image& image, std::string& error) {
    if (image.Width() <= 0 || image.Height() <= 0) {
        error = file.string() + ": the image is empty";
        return false;
    }
    return Core::ReplaceFileAtomically(
        file,
        [&](const std::filesystem::path& temp, std::string& why) {
            if (stbi_write_png(temp.c_str(), image.Width(), image.Height(), 4, image.Pixels().data(),
                               image.Width() * 4) != 0)
                return true;
            why = file.string() + ": cannot be written";
            return false;
        },
        error);
}

} // namespace Engine
