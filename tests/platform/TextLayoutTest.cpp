// Text layout with the real font: line breaking (words, CJK, closing punctuation), ellipsis, line spacing,
// bold and colour markup; best fit and the text-fit check on a headless screen; glyph textures that a
// fade reuses instead of making new ones; every term measured alike on every platform.
#include "engine/loop/Application.h"
#include "engine/render/RichText.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFits.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/raster/SoftwareCanvas.h"
#include "platform/raster/SoftwareRenderer.h"
#include "platform/raster/StbGlyphSource.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Engine {
namespace {

TextStyle Style(float size, ETextLanguage language = ETextLanguage::Default) {
    TextStyle style;
    style.size = size;
    style.language = language;
    return style;
}

class TextLayoutTest : public testing::Test {
protected:
    TextLayoutTest() : text(nullptr, kDefaultFontFile) {}
    void SetUp() override { ASSERT_TRUE(text.Ready()) << text.Error(); }

    // Width of `s` on one line, unbounded.
    float Width(std::string_view s, const TextStyle& style) {
        TextStyle oneLine = style;
        oneLine.wrap = false;
        return text.Measure(s, oneLine, {0.0f, 0.0f}).size.x;
    }

    SdlText text;
};

TEST_F(TextLayoutTest, LinesBreakAtWordsAndCjkCharactersButNeverBeforeClosingMarks) {
    const TextStyle latin = Style(40.0f);
    const float oneWord = Width("Battle", latin);
    // Room for "Battle Tower" but not for a third word.
    const TextMetrics words =
        text.Measure("Battle Tower Floor", latin, {Width("Battle Tower", latin) + 1.0f, 0});
    EXPECT_EQ(words.lines, 2);
    EXPECT_NEAR(words.size.x, Width("Battle Tower", latin), 1.0f);
    EXPECT_NEAR(words.size.y, 2 * 40.0f * 1.25f, 0.01f);
    // A word longer than the box stays whole on its own line.
    EXPECT_EQ(text.Measure("Battle", latin, {oneWord / 2, 0}).lines, 1);
    // '\n' always breaks, wrapping or not.
    TextStyle noWrap = latin;
    noWrap.wrap = false;
    EXPECT_EQ(text.Measure("a\nb\nc", noWrap, {10, 0}).lines, 3);
    EXPECT_EQ(text.Measure("", latin, {100, 0}).lines, 0);

    const TextStyle han = Style(40.0f, ETextLanguage::ChineseTraditional);
    const float four = Width("一二三四", han);
    // Han text breaks between any two characters.
    const TextMetrics plain = text.Measure("一二三四五六", han, {four + 1.0f, 0});
    EXPECT_EQ(plain.lines, 2);
    EXPECT_NEAR(plain.size.x, four, 1.0f);
    // "。" would begin the second line: the character before it goes down with it (greedy breaking
    // would leave a first line of four characters); an opening bracket goes down with what it opens.
    struct Case {
        const char* text;
        const char* firstLine;
    };
    for (const Case& c : {Case{"一二三四。五", "一二三"}, Case{"一二三四，五", "一二三"},
                          Case{"一二三四」五", "一二三"}, Case{"一二三「四五", "一二三"}}) {
        const TextMetrics m = text.Measure(c.text, han, {four + 1.0f, 0});
        EXPECT_EQ(m.lines, 2) << c.text;
        EXPECT_NEAR(m.size.x, Width(c.firstLine, han), 1.0f) << c.text;
    }
    // Korean is written with spaces and breaks at them.
    const TextStyle hangul = Style(40.0f, ETextLanguage::Korean);
    const TextMetrics korean = text.Measure("전투 시작 하기", hangul, {Width("전투 시작", hangul) + 1.0f, 0});
    EXPECT_EQ(korean.lines, 2);
    EXPECT_NEAR(korean.size.x, Width("전투 시작", hangul), 1.0f);
}

TEST_F(TextLayoutTest, EllipsisLineSpacingBoldAndMarkup) {
    TextStyle style = Style(40.0f);
    style.ellipsis = true;
    const float box = Width("Upgrade", style);
    // One line of room: the rest is cut and the line ends in "…" within the width.
    const TextMetrics cut = text.Measure("Upgrade your sword now", style, {box, 50.0f});
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.lines, 1);
    EXPECT_LE(cut.size.x, box + 0.5f);
    // A no-wrap line wider than its box is cut too; what fits is left alone.
    TextStyle single = style;
    single.wrap = false;
    EXPECT_TRUE(text.Measure("Upgrade your sword", single, {box, 50.0f}).truncated);
    EXPECT_LE(text.Measure("Upgrade your sword", single, {box, 50.0f}).size.x, box + 0.5f);
    EXPECT_FALSE(text.Measure("Upgrade", single, {box + 1.0f, 50.0f}).truncated);

    TextStyle spaced = Style(40.0f);
    spaced.lineSpacing = 1.5f;
    EXPECT_NEAR(text.Measure("a\nb", spaced, {0, 0}).size.y, 2 * 40.0f * 1.25f * 1.5f, 0.01f);

    TextStyle bold = Style(40.0f);
    bold.bold = true;
    EXPECT_GT(Width("Floorbreaker", bold), Width("Floorbreaker", Style(40.0f)));

    // Markup takes no room when read as markup, and is shown as written otherwise.
    TextStyle rich = Style(40.0f);
    rich.richText = true;
    EXPECT_NEAR(Width("Gold <color=#FFD040>1,200</color>", rich), Width("Gold 1,200", rich), 0.5f);
    EXPECT_GT(Width("Gold <color=#FFD040>1,200</color>", Style(40.0f)),
              Width("Gold 1,200", Style(40.0f)) + 50);
}

TEST(RichTextTest, SpansNestAndStrayBracketsStay) {
    const RichText rich = ParseRichText("a<color=#FF0000>b<color=#00FF0080>c</color>d</color>e<b>");
    EXPECT_EQ(rich.plain, "abcde<b>");
    ASSERT_EQ(rich.spans.size(), 3u);
    EXPECT_EQ(rich.spans[0].begin, 1u);
    EXPECT_EQ(rich.spans[0].end, 2u);
    EXPECT_EQ(rich.spans[0].color.r, 255);
    EXPECT_EQ(rich.spans[1].begin, 2u);
    EXPECT_EQ(rich.spans[1].color.g, 255);
    EXPECT_EQ(rich.spans[1].color.a, 0x80);
    EXPECT_EQ(rich.spans[2].begin, 3u);
    EXPECT_EQ(rich.spans[2].color.r, 255);
    // A bad colour and an unmatched close are text.
    EXPECT_EQ(ParseRichText("<color=#GG0000>x</color>").plain, "<color=#GG0000>x</color>");
    EXPECT_EQ(ParseRichText("1 < 2").plain, "1 < 2");
}

// Best fit and the fit check on a screen, measured as a phone would measure it.
TEST(TextFitTest, BestFitShrinksToTheBoxAndTheCheckNamesWhatOverflows) {
    HeadlessPlatform platform;
    Application app(&platform, ApplicationOptions{true, 60});
    Text* fitted = nullptr;
    Text* overflowing = nullptr;
    Text* cut = nullptr;
    app.Scenes().Register("Fit", [&](Scene& scene) {
        Node& root = scene.CreateRoot("Canvas", ETransformKind::Rect);
        root.AddComponent<Canvas>();
        const std::string caption = "Defeat the floor guardian to open the next stage";
        Node& a = root.CreateChild("Fitted");
        a.Place({0.5f, 0.5f}, {300, 100}, {0, 300});
        fitted = &a.AddComponent<Text>(caption, 60.0f);
        fitted->SetBestFit(16.0f);
        Node& b = root.CreateChild("Overflowing");
        b.Place({0.5f, 0.5f}, {300, 100}, {0, 0});
        overflowing = &b.AddComponent<Text>(caption, 60.0f);
        Node& c = root.CreateChild("Cut");
        c.Place({0.5f, 0.5f}, {300, 100}, {0, -300});
        cut = &c.AddComponent<Text>(caption, 60.0f);
        cut->SetEllipsis(true);
    });
    auto op = app.Scenes().LoadSceneAsync("Fit");
    ASSERT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10));
    app.RunFrames(1);

    EXPECT_LT(fitted->FittedFontSize(), 60.0f);
    EXPECT_GE(fitted->FittedFontSize(), 16.0f);
    const TextMetrics m = fitted->Measure();
    EXPECT_LE(m.size.x, 300.5f);
    EXPECT_LE(m.size.y, 100.5f);
    // The largest size that fits: one more pixel does not.
    TextStyle larger = fitted->EffectiveStyle();
    larger.size += 1.0f;
    const TextMetrics bigger = Text::MeasureString(fitted->GetText(), larger, {300, 100});
    EXPECT_TRUE(bigger.size.y > 100.5f || bigger.size.x > 300.5f);
    // A short text keeps its size.
    fitted->SetText("OK");
    EXPECT_EQ(fitted->FittedFontSize(), 60.0f);
    fitted->SetText("Defeat the floor guardian to open the next stage");

    const std::vector<TextOverflow> overflows =
        TextFits(*app.Scenes().GetSceneByName("Fit")->Roots().front());
    ASSERT_EQ(overflows.size(), 1u);
    EXPECT_EQ(overflows[0].path, "Fit/Canvas/Overflowing");
    EXPECT_NE(overflows[0].Describe().find("Overflowing \"Defeat the floor"), std::string::npos);
    EXPECT_GT(overflows[0].needed.y, 100.0f);
    EXPECT_FALSE(cut->Measure().size.y > 100.5f);

    // An inactive text is not checked.
    overflowing->GetNode().SetActive(false);
    EXPECT_TRUE(TextFits(*app.Scenes().GetSceneByName("Fit")->Roots().front()).empty());
}

// A fading text is drawn from the same glyph textures at every alpha.
TEST(TextDrawTest, FadesReuseTheGlyphTextures) {
    std::string error;
    auto canvas = SoftwareCanvas::Create(540, 960, error);
    ASSERT_TRUE(canvas) << error;
    auto& renderer = static_cast<SoftwareRenderer&>(canvas->Renderer());
    TextStyle style = Style(60.0f);
    style.color = Color{255, 226, 90, 255};
    style.outlineWidth = 3.0f;
    style.shadowColor = Color{0, 0, 0, 160};
    const auto draw = [&](Color color, float y) {
        DrawList list;
        TextStyle s = style;
        s.color = color;
        list.Text("12,345", {100, y, 600, 100}, s);
        canvas->Render(list);
    };
    draw(style.color, 100);
    const std::size_t textures = renderer.Text().TextureCount();
    EXPECT_EQ(textures, 3u) << "shadow, outline and fill";
    for (int step = 0; step <= 20; ++step)
        draw(style.color.WithAlpha(1.0f - static_cast<float>(step) / 20.0f),
             100.0f + static_cast<float>(step));
    EXPECT_EQ(renderer.Text().TextureCount(), textures);
    // Another colour is another fill; fading it adds nothing more.
    draw(Color{255, 80, 80, 255}, 100);
    EXPECT_EQ(renderer.Text().TextureCount(), textures + 1);
    draw(Color{255, 80, 80, 40}, 100);
    EXPECT_EQ(renderer.Text().TextureCount(), textures + 1);
}

// A text scaling in (a popup's title) is drawn from a few fixed sizes, not a font per frame; at rest it
// is drawn at its own size again.
TEST(TextDrawTest, AScalingTextUsesAFewFixedSizes) {
    std::string error;
    auto canvas = SoftwareCanvas::Create(540, 960, error);
    ASSERT_TRUE(canvas) << error;
    auto& renderer = static_cast<SoftwareRenderer&>(canvas->Renderer());
    const auto draw = [&](float size) {
        DrawList list;
        list.Text("Stage cleared", {100, 100, size * 10.0f, size * 2.0f}, Style(size));
        canvas->Render(list);
    };
    draw(30.0f);
    const std::size_t before = renderer.Text().FontCount();
    for (int frame = 0; frame <= 60; ++frame)
        draw(30.0f + static_cast<float>(frame)); // 30 to 90 pixels, a new size every frame
    EXPECT_LE(renderer.Text().FontCount() - before, 14u)
        << "about four fonts an octave, for layout and drawing";
    const std::size_t textures = renderer.Text().TextureCount();
    EXPECT_LE(textures, 10u);
    // Held at its last size, it is drawn at that size exactly: one more font and texture.
    draw(90.0f);
    draw(90.0f);
    EXPECT_LE(renderer.Text().TextureCount(), textures + 1);
}

// A text changing size is drawn from the glyphs of its resting size, scaled: it must land where and
// as large as the text drawn at that size would, neither shifted nor left at the old size.
TEST(TextDrawTest, AScalingTextLandsWhereItsOwnSizeWould) {
    std::string error;
    auto canvas = SoftwareCanvas::Create(540, 960, error);
    ASSERT_TRUE(canvas) << error;
    // The lit pixels' box of one frame.
    struct Box {
        int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    };
    const auto draw = [&](float size) {
        DrawList list;
        list.Clear(Color::Black());
        TextStyle style = Style(size);
        style.color = Color::White();
        list.Text("Stage cleared", {40, 300, 1000, 300}, style);
        const auto frame = canvas->Render(list);
        Box box;
        for (int y = 0; y < frame->Height(); ++y) {
            for (int x = 0; x < frame->Width(); ++x) {
                if (frame->PixelAt(x, y).r < 128) continue;
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
        }
        return box;
    };
    draw(100.0f);
    draw(100.0f);                   // at rest
    const Box scaled = draw(70.0f); // the first frame of a change: drawn from the glyphs of size 100
    draw(71.0f);
    draw(70.0f);
    const Box exact = draw(70.0f); // at rest again: drawn at its own size
    ASSERT_GT(exact.x1, exact.x0);
    EXPECT_NEAR(scaled.x0, exact.x0, 2);
    EXPECT_NEAR(scaled.x1, exact.x1, 3);
    EXPECT_NEAR(scaled.y0, exact.y0, 2);
    EXPECT_NEAR(scaled.y1, exact.y1, 2);
}

// Every term in each of the four languages measures alike wherever it is measured: the headless
// recorder (tests, bots), the SDL window's software renderer, the GPU renderer's text and the software
// canvas (frames, tools) lay out over one glyph source, wrapped, cut or on one line.
TEST(TextAgreementTest, EveryTermMeasuresAlikeOnEveryPlatform) {
    std::ifstream file(std::string(FB_SOURCE_DIR) + "/assets/localization/terms.csv");
    std::stringstream csv;
    csv << file.rdbuf();
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(ParseCsv(csv.str(), rows, error)) << error;
    ASSERT_GT(rows.size(), 50u);
    ASSERT_EQ(rows[0].size(), 5u) << "Key and the four languages";

    HeadlessPlatform headless;
    SdlPlatformOptions options;
    options.software = true;
    options.hidden = true;
    options.audio = false;
    auto window = SdlPlatform::Create(options, error);
    ASSERT_TRUE(window) << error;
    auto canvas = SoftwareCanvas::Create(540, 960, error);
    ASSERT_TRUE(canvas) << error;
    SdlText gpuText(nullptr, kDefaultFontFile);

    // The columns' languages: English, Korean, Russian, Chinese (Taiwan).
    const ETextLanguage faces[] = {ETextLanguage::Default, ETextLanguage::Korean, ETextLanguage::Default,
                                   ETextLanguage::ChineseTraditional};
    struct Box {
        Vec2 size;
        bool ellipsis;
    };
    const Box boxes[] = {
        {{0, 0}, false}, {{180, 0}, false}, {{420, 0}, false}, {{260, 100}, true}, {{900, 50}, true}};
    int compared = 0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        for (std::size_t column = 1; column < rows[row].size() && column <= 4; ++column) {
            const std::string& term = rows[row][column];
            for (const Box& box : boxes) {
                TextStyle style = Style(40.0f, faces[column - 1]);
                style.ellipsis = box.ellipsis;
                const TextMetrics recorded = headless.Renderer().MeasureText(term, style, box.size);
                const TextMetrics shown = window->Renderer().MeasureText(term, style, box.size);
                const TextMetrics onGpu = gpuText.Measure(term, style, box.size);
                const TextMetrics drawn = canvas->Renderer().MeasureText(term, style, box.size);
                for (const TextMetrics& other : {shown, onGpu, drawn}) {
                    EXPECT_EQ(other.lines, recorded.lines) << rows[row][0] << " / " << rows[0][column];
                    EXPECT_EQ(other.size.x, recorded.size.x) << rows[row][0] << " / " << rows[0][column];
                    EXPECT_EQ(other.size.y, recorded.size.y) << rows[row][0] << " / " << rows[0][column];
                    EXPECT_EQ(other.truncated, recorded.truncated)
                        << rows[row][0] << " / " << rows[0][column];
                }
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100 * 4 * 5);
}

// The code points of UTF-8 text (well-formed, as the terms file is).
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The browser game's fonts hold only the characters the game shows: every term in each language, in
// both weights, still lays out exactly as with the full fonts, and no character of a term is missing.
TEST(TextAgreementTest, TheBrowserFontsMeasureEveryTermAsTheFullOnes) {
    std::ifstream file(std::string(FB_SOURCE_DIR) + "/assets/localization/terms.csv");
    std::stringstream csv;
    csv << file.rdbuf();
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(ParseCsv(csv.str(), rows, error)) << error;
    ASSERT_GT(rows.size(), 50u);

    SoftwareRenderer full(kDefaultFontFile);
    SoftwareRenderer cut(std::string(FB_WEB_FONT_DIR) + "/NotoSansCJK-Regular.ttc");
    StbGlyphSource fullGlyphs(kDefaultFontFile);
    StbGlyphSource cutGlyphs(std::string(FB_WEB_FONT_DIR) + "/NotoSansCJK-Regular.ttc");
    ASSERT_TRUE(cutGlyphs.Ready()) << cutGlyphs.Error();
    const ETextLanguage faces[] = {ETextLanguage::Default, ETextLanguage::Korean, ETextLanguage::Default,
                                   ETextLanguage::ChineseTraditional};
    const Vec2 boxes[] = {{0, 0}, {180, 0}, {420, 0}, {260, 100}};
    int compared = 0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        for (std::size_t column = 1; column < rows[row].size() && column <= 4; ++column) {
            const std::string& term = rows[row][column];
            const ETextLanguage language = faces[column - 1];
            for (const char32_t c : CodePoints(term)) {
                const int face = FontFaceFor(language);
                if (!fullGlyphs.Provides(face, c)) continue;
                EXPECT_TRUE(cutGlyphs.Provides(face, c)) << rows[row][0] << " / " << rows[0][column] << ": U+"
                                                         << std::hex << static_cast<std::uint32_t>(c);
            }
            for (const bool bold : {false, true}) {
                for (const Vec2 box : boxes) {
                    TextStyle style = Style(40.0f, language);
                    style.bold = bold;
                    style.ellipsis = box.y > 0;
                    const TextMetrics a = full.MeasureText(term, style, box);
                    const TextMetrics b = cut.MeasureText(term, style, box);
                    EXPECT_EQ(b.lines, a.lines) << rows[row][0] << " / " << rows[0][column];
                    EXPECT_EQ(b.size.x, a.size.x) << rows[row][0] << " / " << rows[0][column];
                    EXPECT_EQ(b.size.y, a.size.y) << rows[row][0] << " / " << rows[0][column];
                    EXPECT_EQ(b.truncated, a.truncated) << rows[row][0] << " / " << rows[0][column];
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 100 * 4 * 8);
}

} // namespace
} // namespace Engine
