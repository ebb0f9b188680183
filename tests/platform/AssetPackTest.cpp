// The asset-pack container: a round trip of every asset type, the errors for damaged files and unknown
// names, and the packs the build made from assets/ holding what the game asks for by name.
#include "engine/assets/AssetPack.h"

#include "engine/assets/AssetPackStore.h"
#include "engine/assets/AssetPackWriter.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/loop/Application.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/TemplateInstance.h"
#include "engine/ui/ImageView.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace Engine {
namespace {

// The smallest skeleton the tests need: it names the atlas "parts" and hangs that atlas's "torso"
// region on its one slot, so it can be loaded only from a pack that also holds "parts".
constexpr const char* kSkeletonJson = R"({
  "skeleton": { "atlas": "parts" },
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "body", "bone": "root", "attachment": "torso" } ],
  "skins": { "default": { "body": { "torso": {} } } },
  "animations": { "Idle": { "duration": 1 } }
})";

// Takes the length from the view, so a literal's closing zero does not end up in the payload.
std::vector<std::uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

// Builds the pack that most tests here read or damage, with eight assets covering each type they
// look up. It checks with EXPECT because gtest's ASSERT macros return without a value and so
// cannot be used in a function that returns bytes.
std::vector<std::uint8_t> BuildSample() {
    AssetPackWriter writer;
    std::string error;
    auto picture = Image::Filled(3, 2, Color{10, 20, 30, 40});
    // One odd pixel in the far corner of a picture that is not square shows up swapped rows and
    // columns, which a plain fill would hide.
    picture->SetPixel(2, 1, Color{200, 100, 50, 255});
    // The pivot and the 64 pixels per unit are set by hand here, so the round trip proves that
    // they are stored; the other pictures go with a default header.
    EXPECT_TRUE(writer.Add(EAssetType::Sprite, "QuestionMark",
                           Payload::EncodeImage(*picture, {{0.5f, 0.0f}, 64.0f}), error));
    EXPECT_TRUE(writer.Add(EAssetType::Background, "stage1",
                           Payload::EncodeImage(*Image::Filled(4, 4, Color::Black()), {}), error));
    // The two regions differ in place, size and pivot, so a lookup of "gold" that returned the
    // first region would be noticed.
    EXPECT_TRUE(
        writer.Add(EAssetType::Atlas, "parts",
                   Payload::EncodeAtlas({{"torso", {0, 0, 4, 4}, {}}, {"gold", {4, 0, 4, 8}, {0.5f, 1.0f}}},
                                        *Image::Filled(8, 8, Color::White()), 100.0f),
                   error));
    EXPECT_TRUE(writer.Add(EAssetType::Skeleton, "hero", Text(kSkeletonJson), error));
    EXPECT_TRUE(writer.Add(EAssetType::Effect, "ShowBoss",
                           Text(R"({"duration": 2, "emitters": [{"burst": 5, "lifetime": [0.5, 1.5]}]})"),
                           error));
    EXPECT_TRUE(writer.Add(
        EAssetType::Template, "BonusItem",
        Text(R"({"name": "BonusItem", "sprite": "QuestionMark", "children": [{"name": "Glow"}]})"), error));
    SoundClip clip;
    clip.name = "Toast";
    // The samples take in both ends of the 16-bit range, 32767 and -32768, where a wrong sign or
    // byte order would show.
    clip.samples = {0, 1000, -1000, 32767, -32768};
    EXPECT_TRUE(writer.Add(EAssetType::Sound, "Toast", Payload::EncodeSound(clip), error));
    // Same name, another type: allowed, since every lookup names its type.
    EXPECT_TRUE(writer.Add(EAssetType::Sprite, "hero", Payload::EncodeImage(*picture, {}), error));
    // A second sprite called "hero" must be refused: type and name together form the key.
    EXPECT_FALSE(writer.Add(EAssetType::Sprite, "hero", {}, error));
    return writer.Build();
}

TEST(AssetPack, RoundTripOfEveryAssetType) {
    std::string error;
    auto pack = AssetPack::FromBytes(BuildSample(), "items", error);
    // ASSERT rather than EXPECT, because the lines below dereference the pack; the same goes for
    // each asset before its fields are read.
    ASSERT_TRUE(pack) << error;

    const auto sprite = pack->GetSprite("QuestionMark");
    ASSERT_TRUE(sprite) << sprite.Error();
    EXPECT_EQ(sprite->image->Width(), 3);
    // The corner pixel and a filled one are both read back, so position and channel order, alpha
    // included, are checked together.
    EXPECT_EQ(sprite->image->PixelAt(2, 1), (Color{200, 100, 50, 255}));
    EXPECT_EQ(sprite->image->PixelAt(0, 0), (Color{10, 20, 30, 40}));
    EXPECT_FLOAT_EQ(sprite->pivot.y, 0.0f);
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 64.0f);
    EXPECT_EQ(pack->GetSprite("QuestionMark").Ptr(), sprite.Ptr()); // decoded once, then kept
    EXPECT_TRUE(pack->GetSprite("stage1")) << "a background is a picture too";

    const auto gold = pack->GetAtlasSprite("parts", "gold");
    ASSERT_TRUE(gold) << gold.Error();
    EXPECT_EQ(gold->source, (Rect{4, 0, 4, 8}));
    EXPECT_FLOAT_EQ(gold->pivot.y, 1.0f);

    const auto skeleton = pack->Get<SkeletonAsset>("hero");
    ASSERT_TRUE(skeleton) << skeleton.Error();
    // The atlas was found through the name in the skeleton's JSON; the test never asks for it
    // itself.
    EXPECT_EQ(skeleton->atlas->Name(), "parts");
    EXPECT_TRUE(skeleton->data->FindAnimation("Idle"));

    const auto effect = pack->GetEffect("ShowBoss");
    ASSERT_TRUE(effect) << effect.Error();
    EXPECT_EQ(effect->emitters.at(0).burst, 5);
    // The expected 1.5 is the upper end of the emitter's lifetime range [0.5, 1.5], not the
    // effect's duration of 2.
    EXPECT_FLOAT_EQ(effect->Lifetime(), 1.5f);

    const auto node = pack->GetTemplate("BonusItem");
    ASSERT_TRUE(node) << node.Error();
    EXPECT_EQ(node->children.at(0).name, "Glow");

    const auto sound = pack->GetSound("Toast");
    ASSERT_TRUE(sound) << sound.Error();
    EXPECT_EQ(sound->samples, (std::vector<std::int16_t>{0, 1000, -1000, 32767, -32768}));
    EXPECT_FALSE(sound->loop);
}

// Encodes a 40 by 30 picture with several borders and decodes it again. Encoding takes the bad
// borders without complaint; the refusal comes from DecodeSprite, as a null sprite and an error
// text.
TEST(AssetPack, SpriteBordersRoundTripAndBadOnesAreRefused) {
    const auto picture = Image::Filled(40, 30, Color::White());
    struct Case {
        SpriteBorder border;
        bool valid;
    };
    // A border must leave a middle to stretch. 10 + 12 is under the width of 40 and 5 + 8 under
    // the height of 30, so that one is valid; 20 + 20 uses up the whole width and 15 + 15 the
    // whole height, so both are refused, as is a negative side.
    for (const Case& c : {Case{{}, true}, Case{{10, 5, 12, 8}, true}, Case{{20, 0, 20, 0}, false},
                          Case{{0, 15, 0, 15}, false}, Case{{-1, 2, 2, 2}, false}}) {
        Payload::ImageHeader header;
        header.border = c.border;
        std::string error;
        const auto sprite = Payload::DecodeSprite(Payload::EncodeImage(*picture, header), "panel", error);
        EXPECT_EQ(sprite != nullptr, c.valid) << c.border.left << " " << c.border.top;
        if (sprite) {
            EXPECT_EQ(sprite->border, c.border);
        } else {
            EXPECT_NE(error.find("sprite border"), std::string::npos) << error;
        }
    }
    // A border cut short is refused too.
    Payload::ImageHeader header;
    // A border of 1 on each side fits the picture easily, so the refusal below can only come from
    // the missing bytes.
    header.border = {1, 1, 1, 1};
    auto bytes = Payload::EncodeImage(*picture, header);
    bytes.resize(bytes.size() - 3);
    std::string error;
    EXPECT_EQ(Payload::DecodeSprite(bytes, "panel", error), nullptr);
}

// Covers two kinds of failure: names that are not in a good pack, and payloads that cannot be
// decoded in a pack whose index is fine.
TEST(AssetPack, UnknownAndDamagedAssetsGiveClearErrors) {
    std::string error;
    auto pack = AssetPack::FromBytes(BuildSample(), "items", error);
    ASSERT_TRUE(pack) << error;
    struct Case {
        // Held as a string of its own, since the results that the messages are taken from are
        // temporaries and gone once the table is built.
        std::string error;
        const char* expected;
    } cases[] = {
        {pack->GetSprite("Sword9").Error(), "items: no sprite named \"Sword9\""},
        {pack->GetAtlas("QuestionMark").Error(), "(there is a sprite of that name)"},
        {pack->GetAtlasSprite("parts", "silver").Error(), "atlas \"parts\" has no sprite \"silver\""},
        {pack->GetSkeleton("ghost").Error(), "no skeleton named \"ghost\""},
        {pack->GetSound("NormalBack").Error(), "no sound named"},
    };
    // Only a part of each message is matched, so the wording around it can change without breaking
    // the test.
    for (const Case& c : cases)
        EXPECT_NE(c.error.find(c.expected), std::string::npos) << c.error;

    // Damaged payloads are reported by name, and the pack stays usable.
    AssetPackWriter writer;
    // Thirty bytes of 7 are no picture, yet the pack below must still open: payloads are decoded
    // when they are asked for, not when the pack is read.
    writer.Add(EAssetType::Sprite, "half", std::vector<std::uint8_t>(30, 7), error);
    // This skeleton names no atlas, and the error expected below shows that the loader then looks
    // for one with the skeleton's own name.
    writer.Add(EAssetType::Skeleton, "orphan", Text(R"({"bones": [{"name": "root"}]})"), error);
    // The emitter has a lifetime but no burst or other source of particles, which is reported as
    // an error instead of giving an invisible effect.
    writer.Add(EAssetType::Effect, "silent", Text(R"({"emitters": [{"lifetime": 1}]})"), error);
    auto damaged = AssetPack::FromBytes(writer.Build(), "unit", error);
    ASSERT_TRUE(damaged) << error;
    EXPECT_NE(damaged->GetSprite("half").Error().find("sprite \"half\" is damaged"), std::string::npos);
    EXPECT_NE(damaged->GetSkeleton("orphan").Error().find("no atlas named \"orphan\""), std::string::npos)
        << damaged->GetSkeleton("orphan").Error();
    EXPECT_NE(damaged->GetEffect("silent").Error().find("emits nothing"), std::string::npos);
}

// Damages one good pack in a different way per case and expects the matching reason. The offsets
// are tied to the file layout, so a change to the header or to the index entries has to be carried
// over here.
TEST(AssetPack, DamagedFilesAreRefusedWithTheReason) {
    const std::vector<std::uint8_t> good = BuildSample();
    // Works on a copy, so each case differs from the good pack in a single byte. As the expected
    // messages show, byte 0 belongs to the magic, byte 4 to the version, byte 8 to the entry
    // count, and byte 24 to the first entry's type.
    auto patched = [&](std::size_t at, std::uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {"empty", {}, "wrong magic"},
        {"header only", {good.begin(), good.begin() + 10}, "header is cut short"},
        {"truncated", {good.begin(), good.end() - 100}, "truncated"},
        {"wrong magic", patched(0, 'X'), "wrong magic"},
        {"newer version", patched(4, 2), "unsupported pack version 2"},
        {"unknown type", patched(24, 99), "unknown type 99"},
        {"entry outside the file", patched(24 + 15, 0x7f), "points outside the file"},
        {"too many entries", patched(8, 200), "corrupt index"},
    };
    // The sample holds 8 entries, so a count of 200 makes the reader run past the real index, and
    // it must end in an error rather than a pack.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AssetPack::FromBytes(c.bytes, "items", error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }

    std::string error;
    // Opening by path reports a missing file through the same error string, so callers handle both
    // ways of loading alike.
    EXPECT_FALSE(AssetPack::Open("/nonexistent/items.pack", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// The store gives a pack its number by the order of Add, and EAssetBundle is used as that number,
// so the game has to add its packs in the enum's order.
TEST(AssetPack, StoreNumbersPacksByLoadOrderFromAsyncRequests) {
    const TestSupport::TempFolder folder;
    const auto& dir = folder.Path();
    std::string error;
    for (const char* name : {"unit", "items", "particle", "background"}) {
        AssetPackWriter writer;
        // Each pack gets one sprite named after itself, which lets the lookups below tell which
        // pack answered.
        writer.Add(EAssetType::Sprite, std::string("in_") + name,
                   Payload::EncodeImage(*Image::Filled(1, 1, Color::White()), {}), error);
        ASSERT_TRUE(writer.WriteFile(dir / (std::string(name) + ".pack"), error)) << error;
    }
    AssetPackStore store;
    // This order is the one that matters: unit, items, particle, background. With two of them
    // swapped, the lookups by bundle would search the wrong pack.
    for (const char* name : {"unit", "items", "particle", "background"}) {
        auto request = AssetPackRequest::Start(dir / (std::string(name) + ".pack"));
        // The request loads on its own, so the test polls and yields; TakePack is called only once
        // IsDone holds.
        while (!request->IsDone())
            std::this_thread::yield();
        auto pack = request->TakePack();
        ASSERT_TRUE(pack) << request->Error();
        // The pack is moved in, so the store owns it from here on.
        store.Add(std::move(pack));
    }
    EXPECT_TRUE(store.Get<Sprite>(EAssetBundle::background, "in_background"));
    EXPECT_TRUE(store.Get<Sprite>(EAssetBundle::unit, "in_unit"));
    // The sprite exists in unit, but a lookup stays within the bundle it names and does not fall
    // back to the others.
    EXPECT_FALSE(store.Get<Sprite>(EAssetBundle::items, "in_unit"));

    AssetPackStore empty;
    // With nothing added, the error gives the bundle's number; items is 1 because it is the second
    // pack loaded.
    EXPECT_NE(
        empty.Get<Sprite>(EAssetBundle::items, "QuestionMark").Error().find("asset pack 1 is not loaded"),
        std::string::npos);

    // Only a single plain name after "assets/" maps to a pack file: "assets/unit" gives
    // "unit.pack". A longer path, a name that already has an extension and an empty name all give
    // an empty path.
    struct Url {
        const char* url;
        const char* file;
    } urls[] = {
        {"jar:file:///data/app/floorbreaker.apk!/assets/background", "background.pack"},
        {"/opt/floorbreaker/assets/unit", "unit.pack"},
        {"jar:file:///data/app.apk!/assets/../../etc/passwd", ""},
        {"jar:file:///data/app.apk!/assets/unit.pack", ""},
        {"jar:file:///data/app.apk!/assets/", ""},
    };
    for (const Url& u : urls) {
        const auto file = PackFileForUrl(u.url, dir);
        EXPECT_EQ(file.empty() ? std::string() : file.filename().string(), u.file) << u.url;
        if (!file.empty()) {
            // The folder must be the one passed in, whatever folder the url itself names.
            EXPECT_EQ(file.parent_path(), dir);
        }
    }

    // No sound.pack was written to this folder. A failed load must still become done, or a caller
    // polling as above would wait forever.
    auto missing = AssetPackRequest::Start(dir / "sound.pack");
    while (!missing->IsDone())
        std::this_thread::yield();
    EXPECT_FALSE(missing->TakePack());
    EXPECT_NE(missing->Error().find("cannot open"), std::string::npos);
}

// What assetgen built from assets/ holds every asset the game names.
TEST(BuiltPacks, HoldTheAssetsTheGameAsksFor) {
    const std::filesystem::path dir = FB_PACK_DIR;
    // The map owns the packs for the whole test, so the reference to items taken below stays
    // valid.
    std::map<std::string, std::unique_ptr<AssetPack>> packs;
    for (const char* name : {"unit", "items", "particle", "background", "sound"}) {
        std::string error;
        // A pack that fails to open is stored as null, and the ASSERT ends the test before
        // anything dereferences it.
        packs[name] = AssetPack::Open(dir / (std::string(name) + ".pack"), error);
        ASSERT_TRUE(packs[name]) << error;
    }
    const AssetPack& items = *packs["items"];
    for (const char* sprite : {"UI_Button_Blue", "UI_Button_Orange", "QuestionMark", "hero"}) {
        EXPECT_TRUE(items.GetSprite(sprite)) << items.GetSprite(sprite).Error();
    }
    // The first element spells out std::pair so that the list's type can be deduced; the braces
    // after it convert to that type.
    for (auto [atlas, sprite] :
         {std::pair{"UI", "gold"}, {"UI", "diamond"}, {"UI", "ticket"}, {"items", "sword_d"}}) {
        EXPECT_TRUE(items.GetAtlasSprite(atlas, sprite)) << items.GetAtlasSprite(atlas, sprite).Error();
    }
    EXPECT_TRUE(items.GetTemplate("BonusItem")) << items.GetTemplate("BonusItem").Error();
    // Stretchable sprites carry their 9-slice borders; pictures that do not stretch carry none.
    const auto button = items.GetSprite("UI_Button_Green");
    ASSERT_TRUE(button) << button.Error();
    // These numbers belong to the button's artwork: when the picture is redrawn with other
    // margins, they change with it.
    EXPECT_EQ(button->border, (SpriteBorder{50, 40, 50, 50}));
    EXPECT_TRUE(items.GetSprite("hero")->border.Empty());
    for (const char* effect : {"Winner_Effect", "ShowBoss", "SuccessUpgrade"}) {
        EXPECT_TRUE(packs["particle"]->GetEffect(effect)) << packs["particle"]->GetEffect(effect).Error();
    }
    for (const char* stage : {"stage1", "stage2", "stage3", "stage4", "stage5"}) {
        EXPECT_TRUE(packs["background"]->GetSprite(stage)) << stage;
    }
    const auto hero = packs["unit"]->GetSkeleton("hero");
    ASSERT_TRUE(hero) << hero.Error();
    // The skeleton is looked at through its parsed data, so a renamed animation fails here by name
    // and not later during play.
    for (const char* animation : {"Idle", "Walk", "Attack", "GetHit", "Death"}) {
        EXPECT_TRUE(hero->data->FindAnimation(animation)) << animation;
    }
    // FindSlot returns an index, and slot 0 is a valid one, so the test is for not negative rather
    // than for true.
    EXPECT_GE(hero->data->FindSlot("weapon"), 0);
    EXPECT_TRUE(hero->atlas->FindRegion("sword_c")) << "a second weapon region for the swap";
    // The two background tracks must loop and the short effects must not; the flag comes from the
    // built pack, so the test guards what the build wrote.
    for (auto [sound, loops] : {std::pair{"NormalBack", true},
                                {"BattleBack", true},
                                {"Attack", false},
                                {"Step", false},
                                {"DamagedMonster", false},
                                {"SuccessUpgrade", false},
                                {"Page", false},
                                {"Toast", false}}) {
        const auto clip = packs["sound"]->GetSound(sound);
        ASSERT_TRUE(clip) << clip.Error();
        EXPECT_EQ(clip->loop, loops) << sound;
        // A clip that decodes but is empty or nearly so would pass the checks above; 0.05 seconds
        // rules that out.
        EXPECT_GT(clip->Seconds(), 0.05) << sound;
    }
}

// The bonus item template becomes nodes with its pictures and the game's component.
TEST(BuiltPacks, TemplateInstantiatesWithItsPicturesAndComponents) {
    std::string error;
    auto items = AssetPack::Open(std::filesystem::path(FB_PACK_DIR) / "items.pack", error);
    ASSERT_TRUE(items) << error;
    const auto bonus = items->GetTemplate("BonusItem");
    ASSERT_TRUE(bonus) << bonus.Error();

    // The application is declared after the pack and so destroyed before it, which means its nodes
    // are gone before the pack they took their pictures from.
    Application app(nullptr, ApplicationOptions{true, 60});
    Node& field = app.CreateNode("Field");
    std::string settings;
    // The maker is found by the component's name. This one only keeps the JSON it is handed, so
    // the test needs no real game component; the string it captures by reference must outlive the
    // calls.
    TemplateComponentMakers makers{{"BonusItem", [&](Node&, const std::string& json) { settings = json; }}};
    std::string warnings;
    Node& made = InstantiateTemplate(*bonus, field, *items, makers, warnings);
    // Problems are reported as text and do not stop the instantiation, so an empty string is the
    // sign that each part was resolved.
    EXPECT_TRUE(warnings.empty()) << warnings;
    EXPECT_EQ(made.Name(), "BonusItem");
    EXPECT_EQ(made.Tag(), "BonusItem");
    ASSERT_TRUE(made.GetComponent<SpriteRenderer>());
    EXPECT_TRUE(made.GetComponent<SpriteRenderer>()->GetSprite().Valid());
    ASSERT_TRUE(made.Find("Glow"));
    EXPECT_TRUE(made.Find("Glow")->GetComponent<SpriteRenderer>());
    // Shows that the component's settings travel from the template to the maker; the values are
    // left to the game.
    EXPECT_NE(settings.find("speed"), std::string::npos);

    // Under a canvas it is UI, at the pixel sizes it was authored in.
    Node& canvas = app.CreateNode("Canvas", ETransformKind::Rect);
    // Cleared so that the next check sees only what the next call reports.
    warnings.clear();
    // The same template and makers as before; only the parent differs. Under a rect node the
    // pictures become ImageViews, where under the plain node they were SpriteRenderers.
    Node& ui = InstantiateTemplate(*bonus, canvas, *items, makers, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings;
    ASSERT_TRUE(ui.IsRect());
    ASSERT_TRUE(ui.GetComponent<ImageView>());
    EXPECT_TRUE(ui.GetComponent<ImageView>()->GetSprite().Valid());
    EXPECT_EQ(ui.RectSize(), (Vec2{150, 130}));
    ASSERT_TRUE(ui.Find("Glow"));
    EXPECT_TRUE(ui.Find("Glow")->IsRect());
    // In world units the glow would be only a few units wide, so a width above 10 tells the two
    // scales apart.
    EXPECT_GT(ui.Find("Glow")->RectSize().x, 10.0f) << "pixels, not world units";

    // Without a maker for its component, the object is still made and the gap is reported.
    warnings.clear();
    // The empty maker table leaves "BonusItem" without a maker; the node must keep its picture all
    // the same, and the warning must name the component.
    Node& plain = InstantiateTemplate(*bonus, field, *items, {}, warnings);
    EXPECT_TRUE(plain.GetComponent<SpriteRenderer>());
    EXPECT_NE(warnings.find("no maker for the component \"BonusItem\""), std::string::npos) << warnings;
}

} // namespace
} // namespace Engine
