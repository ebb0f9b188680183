// Reading and writing PNG files as engine images (stb_image and stb_image_write): assetgen reads rasterised
// art, screenshots and golden-image tests write and read frames.
#pragma once

#include "engine/render/Image.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Engine {

// Null with `error` set when the file is missing or not a readable image.
std::shared_ptr<Image> ReadPngFile(const std::filesystem::path& file, std::string& error);
// Writes atomically (a temporary file renamed over `file`).
bool WritePngFile(const std::filesystem::path& file, const Image& image, std::string& error);

} // namespace Engine
