/*
 * Converts images, atlases and sounds to and from the byte payloads a pack stores. The image
 * layout shared by sprites and atlas pages lives in WriteImage and ReadImage. The bytes carry no
 * field tags, so an encoder and its decoder must agree on order and width: a change to one needs
 * the same change in the other. Decoders stop at the first problem and return null with `error`
 * set.
 */
#include "engine/assets/AssetPayloads.h"

#include "engine/assets/ByteIO.h"

#include <cmath>

namespace Engine::Payload {

namespace {

// Largest side accepted; guards the size arithmetic against a corrupt header.
constexpr std::uint32_t kMaxImageSide = 16384;

// Leaves out `header.border`, which EncodeImage adds after the pixels.
void WriteImage(Bytes::Writer& out, const Image& image, ImageHeader header) {
    out.U32(static_cast<std::uint32_t>(image.Width()));
    out.U32(static_cast<std::uint32_t>(image.Height()));
    out.F32(header.pivot.x);
    out.F32(header.pivot.y);
    out.F32(header.pixelsPerUnit);
    out.Raw(image.Pixels().data(), image.Pixels().size());
}

// Leaves the reader just past the pixels, where DecodeSprite looks for a border. `header` is
// filled before the checks, so its values mean nothing when the result is null.
std::shared_ptr<const Image> ReadImage(Bytes::Reader& in, const std::string& name, ImageHeader& header,
                                       std::string& error) {
    const std::uint32_t width = in.U32();
    const std::uint32_t height = in.U32();
    header.pivot.x = in.F32();
    header.pivot.y = in.F32();
    header.pixelsPerUnit = in.F32();
    if (!in.Ok()) {
        error = "image header is cut short";
        return nullptr;
    }
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
        return nullptr;
    }
    // The finite test is needed besides the sign test, because infinity is greater than zero.
    if (!std::isfinite(header.pixelsPerUnit) || header.pixelsPerUnit <= 0.0f ||
        !std::isfinite(header.pivot.x) || !std::isfinite(header.pivot.y)) {
        error = "image pivot or pixels-per-unit is not a usable number";
        return nullptr;
    }
    // With both sides capped at 16384 this is at most 16384 * 16384 * 4 = 1073741824 bytes, which
    // fits even a 32-bit size_t. The pixels are copied only once the span is known to be complete.
    const std::size_t size = static_cast<std::size_t>(width) * height * 4u;
    const auto pixels = in.Span(size);
    if (!in.Ok()) {
        error = "image pixels are cut short (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return nullptr;
    }
    return std::make_shared<const Image>(static_cast<int>(width), static_cast<int>(height),
                                         std::vector<std::uint8_t>(pixels.begin(), pixels.end()), name);
}

} // namespace

std::vector<std::uint8_t> EncodeImage(const Image& image, ImageHeader header) {
    std::vector<std::uint8_t> bytes;
    Bytes::Writer out(bytes);
    WriteImage(out, image, header);
    // An empty border takes no bytes at all; DecodeSprite tells the two forms apart by whether
    // anything follows the pixels.
    if (!header.border.Empty()) {
        out.F32(header.border.left);
        out.F32(header.border.top);
        out.F32(header.border.right);
        out.F32(header.border.bottom);
    }
    return bytes;
}

std::vector<std::uint8_t> EncodeAtlas(const std::vector<AtlasRegion>& regions, const Image& page,
                                      float pixelsPerUnit) {
    std::vector<std::uint8_t> bytes;
    Bytes::Writer out(bytes);
    out.U32(static_cast<std::uint32_t>(regions.size()));
    for (const AtlasRegion& region : regions) {
        out.U16(static_cast<std::uint16_t>(region.name.size()));
        out.Text(region.name);
        out.F32(region.rect.x);
        out.F32(region.rect.y);
        out.F32(region.rect.width);
        out.F32(region.rect.height);
        out.F32(region.pivot.x);
        out.F32(region.pivot.y);
    }
    // DecodeAtlas uses only pixelsPerUnit from the page's header. The pivot is there because the
    // shared layout has one, and it must be finite to pass ReadImage.
    WriteImage(out, page, ImageHeader{{0.5f, 0.5f}, pixelsPerUnit});
    return bytes;
}

std::vector<std::uint8_t> EncodeSound(const SoundClip& clip) {
    std::vector<std::uint8_t> bytes;
    Bytes::Writer out(bytes);
    out.U32(static_cast<std::uint32_t>(clip.sampleRate));
    out.U16(static_cast<std::uint16_t>(clip.channels));
    out.U16(clip.loop ? 1 : 0);
    // Rounds down to whole frames: 5 samples in 2 channels give 2 frames, and 4 samples are
    // written. Without channels the count is 0, which also avoids dividing by zero.
    const std::size_t frames =
        clip.channels > 0 ? clip.samples.size() / static_cast<std::size_t>(clip.channels) : 0;
    out.U32(static_cast<std::uint32_t>(frames));
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(clip.channels); ++i) {
        // Keeps the sample's bit pattern, which DecodeSound casts back: -2 is stored as 65534 and
        // read as -2.
        out.U16(static_cast<std::uint16_t>(clip.samples[i]));
    }
    return bytes;
}

std::shared_ptr<const Sprite> DecodeSprite(std::span<const std::uint8_t> bytes, const std::string& name,
                                           std::string& error) {
    Bytes::Reader in(bytes);
    ImageHeader header;
    auto image = ReadImage(in, name, header, error);
    if (!image) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->image = std::move(image);
    sprite->pivot = header.pivot;
    sprite->pixelsPerUnit = header.pixelsPerUnit;
    sprite->name = name;
    // Without further bytes the sprite keeps its default border. Otherwise the rest must be
    // exactly the four floats, so stray bytes at the end are refused.
    if (in.Remaining() > 0) {
        SpriteBorder& b = sprite->border;
        // Braced initialisers run left to right, so the reads follow the order EncodeImage wrote.
        // As plain function arguments they would have no fixed order. DecodeAtlas relies on the
        // same rule.
        b = {in.F32(), in.F32(), in.F32(), in.F32()};
        const auto usable = [](float v) { return std::isfinite(v) && v >= 0.0f; };
        // On an image 10 pixels wide, left 4 and right 5 pass with one column between them; 5 and
        // 5 are refused.
        if (!in.Ok() || in.Remaining() != 0 || !usable(b.left) || !usable(b.top) || !usable(b.right) ||
            !usable(b.bottom) || b.left + b.right >= static_cast<float>(sprite->image->Width()) ||
            b.top + b.bottom >= static_cast<float>(sprite->image->Height())) {
            error = "sprite border is not four usable numbers that leave a centre";
            return nullptr;
        }
    }
    return sprite;
}

std::shared_ptr<const Atlas> DecodeAtlas(std::span<const std::uint8_t> bytes, const std::string& name,
                                         std::string& error) {
    Bytes::Reader in(bytes);
    const std::uint32_t count = in.U32();
    // Each region takes at least 26 bytes; a count beyond that is corrupt, not a huge allocation.
    if (!in.Ok() || count > in.Remaining() / 26u) {
        error = "atlas region list is cut short";
        return nullptr;
    }
    std::vector<AtlasRegion> regions;
    regions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AtlasRegion region;
        region.name = in.Text(in.U16());
        region.rect = {in.F32(), in.F32(), in.F32(), in.F32()};
        region.pivot = {in.F32(), in.F32()};
        if (!in.Ok()) {
            error = "atlas region list is cut short";
            return nullptr;
        }
        regions.push_back(std::move(region));
    }
    ImageHeader header;
    auto page = ReadImage(in, name, header, error);
    if (!page) return nullptr;
    // Regions come before the page in the payload, so they can be checked against its size only
    // now.
    const Rect bounds{0, 0, static_cast<float>(page->Width()), static_cast<float>(page->Height())};
    for (const AtlasRegion& region : regions) {
        // Clipping changes any region that sticks out: on a page 100 wide, x 90 with width 20 is
        // cut to width 10, no longer equals the original and fails.
        const Rect inside = region.rect.Intersect(bounds);
        if (region.rect.Empty() || inside != region.rect) {
            error = "atlas region \"" + region.name + "\" lies outside its page";
            return nullptr;
        }
    }
    return std::make_shared<const Atlas>(name, std::move(page), std::move(regions), header.pixelsPerUnit);
}

std::shared_ptr<const SoundClip> DecodeSound(std::span<const std::uint8_t> bytes, const std::string& name,
                                             std::string& error) {
    Bytes::Reader in(bytes);
    auto clip = std::make_shared<SoundClip>();
    clip->name = name;
    // A rate too large for int turns negative here and is then refused by the lower limit below.
    clip->sampleRate = static_cast<int>(in.U32());
    clip->channels = in.U16();
    // Only the lowest bit counts; the others are ignored.
    clip->loop = (in.U16() & 1u) != 0;
    const std::uint32_t frames = in.U32();
    if (!in.Ok()) {
        error = "sound header is cut short";
        return nullptr;
    }
    if (clip->sampleRate < 8000 || clip->sampleRate > 192000 || clip->channels < 1 || clip->channels > 2) {
        error = "sound format (" + std::to_string(clip->sampleRate) + " Hz, " +
                std::to_string(clip->channels) + " channels) is not supported";
        return nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(clip->channels);
    // Compares in samples of two bytes and comes before the resize, so a corrupt frame count
    // cannot ask for a huge buffer. 100 stereo frames make 200 samples and need 400 bytes left.
    if (count > in.Remaining() / 2u) {
        error = "sound samples are cut short";
        return nullptr;
    }
    clip->samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        clip->samples[i] = static_cast<std::int16_t>(in.U16());
    return clip;
}

} // namespace Engine::Payload
