// The text-fit check.
#include "engine/ui/TextFits.h"

#include "engine/object/Node.h"
#include "engine/ui/Text.h"

#include <cstdio>

namespace Engine {

namespace {
// Half a pixel of slack: sizes are sums of rounded glyph advances.
constexpr float kSlack = 0.5f;
} // namespace

// Only the numbers pass through the fixed buffer; path and text are joined as strings, so long
// ones are kept whole. The tail reads like " needs 212 x 40 in a 200 x 40 box at size 32.0".
std::string TextOverflow::Describe() const {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " needs %.0f x %.0f in a %.0f x %.0f box at size %.1f", needed.x,
                  needed.y, box.x, box.y, fontSize);
    return path + " \"" + text + "\"" + numbers;
}

std::vector<TextOverflow> TextFits(const Node& root) {
    std::vector<TextOverflow> overflows;
    std::vector<Text*> texts = root.GetComponentsInChildren<Text>(EFind::ActiveOnly);
    for (Text* text : texts) {
        // The search already leaves out inactive nodes; this also drops disabled text components
        // on active ones.
        if (!text->IsActiveAndEnabled() || text->GetText().empty()) continue;
        const TextStyle style = text->EffectiveStyle();
        const Vec2 box = text->GetNode().RectSize();
        const TextMetrics metrics = Text::MeasureString(text->GetText(), style, box);
        if (metrics.truncated) continue;
        // In a box 200 wide, a text of 200.4 passes and one of 200.6 is reported.
        const bool tooWide = metrics.size.x > box.x + kSlack;
        const bool tooTall = metrics.size.y > box.y + kSlack;
        if (tooWide || tooTall)
            overflows.push_back({text->GetNode().Path(), text->PlainText(), metrics.size, box, style.size});
    }
    return overflows;
}

} // namespace Engine
