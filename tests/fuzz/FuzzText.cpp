// Text layout on arbitrary UTF-8 (broken sequences included): line breaking into a box, with and without
// wrapping, rich-text spans and the ellipsis, in each language's faces.
#include "engine/render/DrawList.h"
#include "engine/render/RichText.h"
#include "platform/raster/SoftwareCanvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Engine::SoftwareCanvas> canvas = [] {
        std::string error;
        auto made = Engine::SoftwareCanvas::Create(1080, 1920, error);
        if (!made) std::abort();
        return made;
    }();
    if (size < 3) return 0;
    Engine::TextStyle style;
    style.size = 8.0f + static_cast<float>(data[0] % 64);
    style.wrap = (data[1] & 1) != 0;
    style.ellipsis = (data[1] & 2) != 0;
    style.richText = (data[1] & 4) != 0;
    style.bold = (data[1] & 8) != 0;
    style.language = static_cast<Engine::ETextLanguage>((data[1] >> 4) % 3);
    const Engine::Vec2 box{static_cast<float>(data[2]) * 4.0f, static_cast<float>(data[2] % 16) * 40.0f};
    const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
    (void)Engine::ParseRichText(text);
    (void)canvas->Renderer().MeasureText(text, style, box);
    // The layout caches are trimmed at the end of a frame, as the game's loop would every 1/60 s.
    static int measured = 0;
    if (++measured % 64 == 0) canvas->Renderer().Submit(Engine::DrawList{});
    return 0;
}
