// Encoding and decoding of the typed payloads inside an asset pack: images (sprites, backgrounds,
// atlas pages), atlases and sounds. The JSON payloads (skeletons, effects, templates) are plain text.
//
//   image   u32 width, u32 height, f32 pivot x, f32 pivot y, f32 pixels per unit, RGBA bytes (straight
//   alpha);
//           a sprite's image may end in f32 left, top, right, bottom: its 9-slice border (none: no border)
//   atlas   u32 region count; per region u16 name length, name, f32 x, y, width, height, pivot x, pivot y;
//           then an image payload
//   sound   u32 sample rate, u16 channels, u16 flags (bit 0: loops, i.e. music), u32 frames, s16 samples
#pragma once

#include "engine/assets/Atlas.h"
#include "engine/render/Sprite.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

struct SoundClip {
    std::string name;
    int sampleRate = 22050;
    int channels = 1;
    bool loop = false;                 // music: plays until stopped
    std::vector<std::int16_t> samples; // interleaved

    double Seconds() const {
        return channels > 0 && sampleRate > 0 ? static_cast<double>(samples.size()) / channels / sampleRate
                                              : 0.0;
    }
};

namespace Payload {

struct ImageHeader {
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    SpriteBorder border{}; // written only when not empty
};

std::vector<std::uint8_t> EncodeImage(const Image& image, ImageHeader header);
std::vector<std::uint8_t> EncodeAtlas(const std::vector<AtlasRegion>& regions, const Image& page,
                                      float pixelsPerUnit);
std::vector<std::uint8_t> EncodeSound(const SoundClip& clip);

// Each returns null and sets `error` when the bytes do not hold a whole, consistent payload.
std::shared_ptr<const Sprite> DecodeSprite(std::span<const std::uint8_t> bytes, const std::string& name,
                                           std::string& error);
std::shared_ptr<const Atlas> DecodeAtlas(std::span<const std::uint8_t> bytes, const std::string& name,
                                         std::string& error);
std::shared_ptr<const SoundClip> DecodeSound(std::span<const std::uint8_t> bytes, const std::string& name,
                                             std::string& error);

} // namespace Payload

} // namespace Engine
