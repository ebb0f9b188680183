// The colour-span markup reader.
#include "engine/render/RichText.h"

#include <optional>

namespace Engine {

namespace {

// Any wrong length or non-hex digit gives nullopt, which lets the caller keep the tag as ordinary
// text.
std::optional<Color> ParseHexColor(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : hex) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Six digits become opaque: FFCC00 turns into 0xFFCC00FF, so both lengths are read from the
    // top byte down as r, g, b, a.
    if (hex.size() == 6) value = (value << 8) | 0xFF;
    return Color{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                 static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

} // namespace

RichText ParseRichText(std::string_view markup) {
    RichText out;
    out.plain.reserve(markup.size());
    std::vector<Color> stack;
    std::size_t runStart = 0;
    // Ends the current run in the colour on top of the stack, so it must be called before each
    // push or pop. Uncoloured and empty runs add no span. For "a<color=#FF0000>b</color>" the
    // plain text is "ab" with one span [1, 2).
    auto closeRun = [&] {
        if (!stack.empty() && out.plain.size() > runStart)
            out.spans.push_back({runStart, out.plain.size(), stack.back()});
        runStart = out.plain.size();
    };
    constexpr std::string_view kOpen = "<color=";
    constexpr std::string_view kClose = "</color>";
    for (std::size_t i = 0; i < markup.size();) {
        if (markup.compare(i, kOpen.size(), kOpen) == 0) {
            // Without a '>' the value stays empty and ParseHexColor rejects it, so `end + 1` is
            // never reached with npos.
            const std::size_t end = markup.find('>', i);
            std::string_view value = end == std::string_view::npos
                                         ? std::string_view{}
                                         : markup.substr(i + kOpen.size(), end - i - kOpen.size());
            if (!value.empty() && value.front() == '#') value.remove_prefix(1);
            if (const auto color = ParseHexColor(value)) {
                closeRun();
                stack.push_back(*color);
                i = end + 1;
                continue;
            }
        } else if (markup.compare(i, kClose.size(), kClose) == 0 && !stack.empty()) {
            closeRun();
            stack.pop_back();
            i += kClose.size();
            continue;
        }
        out.plain.push_back(markup[i]);
        ++i;
    }
    // A colour still open at the end of the markup runs to the end of the text.
    closeRun();
    return out;
}

} // namespace Engine
