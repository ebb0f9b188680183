// The asset check (see AssetCheck.h). Sections: packs and fixed names · table rows · names in the game's
// sources · texts · font coverage.
#include "AssetCheck.h"

#include "engine/assets/AssetPack.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/services/Localization.h"
#include "engine/skeleton/SkeletonData.h"
#include "platform/raster/StbGlyphSource.h"
#include "platform/raster/TextLayout.h"
#include "tables/TableLoadError.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace AssetGen {

namespace fs = std::filesystem;
using Engine::AssetPack;
using Engine::EAssetType;

namespace {

// Checks that the built asset packs, tables, texts and font hold what the game asks for, and logs
// each failure. CheckAssets makes one Checker, whose Run goes through the sections in order; every
// section reports through Expect, which counts and carries on, so one run shows as many problems
// as possible. Early sections collect what later ones need: opened packs, the hero's atlas, the
// terms used by tables and sources, and the translated texts. A pack that did not open stays out
// of the pack map, and names looked up in it fail.
constexpr std::array<const char*, 5> kAnimations = {"Idle", "Walk", "Attack", "GetHit", "Death"};
// Spelled and ordered as the columns of terms.csv after Key. English comes first because its text
// is the reference for the {0} placeholder, and Font compares against the Korean and Chinese
// (Taiwan) spellings.
constexpr std::array<const char*, 4> kLanguages = {"English", "Korean", "Russian", "Chinese (Taiwan)"};
// The failure messages in Sounds spell out 44.1 kHz and 30 s as text, so a change to this value or
// the next needs a change there too.
constexpr int kSampleRate = 44100;
constexpr double kMusicSeconds = 30.0;

// Names the game asks for by design, outside any call the source scan can see.
struct FixedName {
    const char* pack;
    EAssetType type;
    const char* name;
};
// The size is written by hand and must match the rows. A larger number would leave entries with
// null names at the end, and FixedNames builds strings from those pointers.
constexpr std::array<FixedName, 25> kFixedNames{{
    {"items", EAssetType::Sprite, "UI_Button_Blue"},
    {"items", EAssetType::Sprite, "UI_Button_Orange"},
    {"items", EAssetType::Sprite, "QuestionMark"},
    {"items", EAssetType::Template, "BonusItem"},
    {"items", EAssetType::Template, "UI_Skin"},
    {"items", EAssetType::Atlas, "items"},
    {"items", EAssetType::Atlas, "UI"},
    {"particle", EAssetType::Effect, "Winner_Effect"},
    {"particle", EAssetType::Effect, "ShowBoss"},
    {"particle", EAssetType::Effect, "SuccessUpgrade"},
    {"particle", EAssetType::Effect, "TouchBurst"},
    {"background", EAssetType::Background, "stage1"},
    {"background", EAssetType::Background, "stage2"},
    {"background", EAssetType::Background, "stage3"},
    {"background", EAssetType::Background, "stage4"},
    {"background", EAssetType::Background, "stage5"},
    {"background", EAssetType::Background, "sky"},
    {"sound", EAssetType::Sound, "Attack"},
    {"sound", EAssetType::Sound, "Step"},
    {"sound", EAssetType::Sound, "DamagedMonster"},
    {"sound", EAssetType::Sound, "Toast"},
    {"sound", EAssetType::Sound, "Page"},
    {"sound", EAssetType::Sound, "SuccessUpgrade"},
    {"sound", EAssetType::Sound, "NormalBack"},
    {"sound", EAssetType::Sound, "BattleBack"},
}};

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened gives
// an empty string, the same as an empty file, so callers judge by the content.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// UTF-8 to code points; a broken sequence gives U+FFFD, which no font check passes.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow: 0x41 gives 0, 0xC3 gives 1, 0xE2
        // gives 2, 0xF0 gives 3. A stray continuation byte such as 0x82 matches no pattern and
        // gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // The second test catches a sequence cut off by the end of the text, so the loop below can
        // read text[i + k] without passing the end.
        if (extra < 0 || i + extra >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shift leaves just the payload bits of the lead byte: 0x1F for one extra byte, 0x0F
        // for two, 0x07 for three. For C3 A9 that gives 3, and the loop then makes (3 << 6) | 0x29
        // = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only one byte is skipped, so a good character right behind it is
        // still found: E2 82 41 gives U+FFFD, U+FFFD and "A".
        i += ok ? extra + 1 : 1;
    }
    return out;
}

// Holds the state of a single run. Sections are meant to be called once each, through Run, since
// the counters and collected names are not reset.
class Checker {
public:
    Checker(const CheckOptions& options, std::ostream& log) : _options(options), _log(log) {}

    // The order matters: OpenPacks comes before every lookup, Skeletons sets _heroAtlas for the
    // weapon rows in TableRows, TableRows and SourceNames gather the terms Texts looks up, and
    // Texts gathers the strings Font checks. Moved earlier, a section would find its input empty
    // and either fail wrongly or check too little.
    bool Run() {
        OpenPacks();
        FixedNames();
        Skeletons();
        Sounds();
        TableRows();
        SourceNames();
        Texts();
        Font();
        _log << "assetcheck: " << _passed << " passed, " << _failed << " failed\n";
        return _failed == 0;
    }

private:
    // The text states what should be true, so a failure reads as "FAILED pack ... opens". Callers
    // build it before the call even when the check passes, so everything it mentions must be valid
    // then too. Expect does not stop the section; callers return or continue themselves when later
    // steps depend on the result.
    void Expect(bool ok, const std::string& what) {
        if (ok) {
            ++_passed;
        } else {
            ++_failed;
            _log << "assetcheck: FAILED " << what << "\n";
        }
    }

    // Null for a pack that did not open. The pointer belongs to _packs and is valid as long as the
    // Checker.
    const AssetPack* Pack(const std::string& name) const {
        const auto found = _packs.find(name);
        return found == _packs.end() ? nullptr : found->second.get();
    }

    // Asks the pack for the asset through the getter of its type instead of searching the entry
    // list, so a listed asset that the getter cannot deliver counts as absent. Backgrounds are
    // fetched as sprites.
    bool Has(const std::string& packName, EAssetType type, const std::string& name) const {
        const AssetPack* pack = Pack(packName);
        if (pack == nullptr) return false;
        switch (type) {
        case EAssetType::Sprite:
        case EAssetType::Background:
            return static_cast<bool>(pack->GetSprite(name));
        case EAssetType::Atlas:
            return static_cast<bool>(pack->GetAtlas(name));
        case EAssetType::Skeleton:
            return static_cast<bool>(pack->GetSkeleton(name));
        case EAssetType::Effect:
            return static_cast<bool>(pack->GetEffect(name));
        case EAssetType::Template:
            return static_cast<bool>(pack->GetTemplate(name));
        case EAssetType::Sound:
            return static_cast<bool>(pack->GetSound(name));
        }
        return false;
    }

    // ---- packs and fixed names ------------------------------------------------------------------------

    void OpenPacks() {
        for (const char* name : {"unit", "items", "particle", "background", "sound"}) {
            std::string error;
            auto pack = AssetPack::Open(_options.packs / (std::string(name) + ".pack"), error);
            // Must come before the move below, which leaves the local pointer null.
            Expect(pack != nullptr, std::string("pack \"") + name + "\" opens: " + error);
            if (pack) _packs[name] = std::move(pack);
        }
    }

    void FixedNames() {
        for (const auto& fixed : kFixedNames)
            Expect(Has(fixed.pack, fixed.type, fixed.name), std::string(fixed.pack) + " has " +
                                                                std::string(AssetTypeName(fixed.type)) +
                                                                " \"" + fixed.name + "\"");
        // Beyond the fixed names, every effect in the pack is read once, so a damaged one is
        // reported even if no name in the game leads to it.
        if (const AssetPack* particle = Pack("particle")) {
            for (const auto& entry : particle->Entries()) {
                if (entry.type != EAssetType::Effect) continue;
                const auto effect = particle->GetEffect(entry.name);
                Expect(static_cast<bool>(effect), "effect \"" + entry.name + "\" reads: " + effect.Error());
            }
        }
    }

    void Skeletons() {
        const AssetPack* unit = Pack("unit");
        // No new failure here: OpenPacks has already counted the pack that did not open.
        if (unit == nullptr) return;
        for (const auto& entry : unit->Entries()) {
            if (entry.type != EAssetType::Skeleton) continue;
            const auto asset = unit->GetSkeleton(entry.name);
            Expect(static_cast<bool>(asset), "skeleton \"" + entry.name + "\" reads: " + asset.Error());
            if (!asset) continue;
            for (const char* animation : kAnimations) {
                const Engine::Animation* found = asset->data->FindAnimation(animation);
                // A zero-length animation counts as missing, since it would have nothing to play.
                Expect(found != nullptr && found->duration > 0.0f,
                       "skeleton \"" + entry.name + "\" has the animation \"" + animation + "\"");
            }
            if (asset->atlas) {
                const auto missing = asset->data->MissingRegions(*asset->atlas);
                // Only the first missing region is named, so another may show up after that one is
                // added.
                Expect(missing.empty(),
                       "skeleton \"" + entry.name + "\" finds every region in its atlas" +
                           (missing.empty() ? "" : " (missing \"" + missing.front() + "\")"));
            }
        }
        // The hero's weapon slot is dressed from its own atlas (one region per weapon row, below).
        if (const auto hero = unit->GetSkeleton("hero")) {
            // FindSlot gives an index, and 0 is a valid one, so absence has to be tested as a
            // negative number.
            Expect(hero->data->FindSlot("weapon") >= 0, "the hero skeleton has the slot \"weapon\"");
            // Shared ownership keeps the atlas alive for TableRows after the skeleton handle here
            // is gone. If there is no hero skeleton it stays null, and each weapon row then fails.
            _heroAtlas = hero->atlas;
        }
    }

    void Sounds() {
        const AssetPack* sound = Pack("sound");
        if (sound == nullptr) return;
        for (const auto& entry : sound->Entries()) {
            if (entry.type != EAssetType::Sound) continue;
            const auto clip = sound->GetSound(entry.name);
            Expect(static_cast<bool>(clip), "sound \"" + entry.name + "\" reads: " + clip.Error());
            if (!clip) continue;
            Expect(clip->sampleRate == kSampleRate, "sound \"" + entry.name + "\" is at 44.1 kHz");
            Levels(entry.name, *clip);
            // The loop flag is what marks a clip as music; length and seam are checked for those
            // clips only.
            if (!clip->loop) continue;
            Expect(clip->Seconds() >= kMusicSeconds, "music \"" + entry.name + "\" lasts at least 30 s (" +
                                                         std::to_string(clip->Seconds()) + " s)");
            // Seamless: the end leads into the start without a step (a click) in any channel.
            bool seamless = clip->samples.size() >= static_cast<std::size_t>(2 * clip->channels);
            // Samples are interleaved, so the last frame holds one value per channel. In a stereo
            // clip of 1000 samples, channel 0 compares samples 0 and 998, and channel 1 compares 1
            // and 999. A step of 1500 or more out of 32768 fails, and the first bad channel ends
            // the loop.
            for (int c = 0; seamless && c < clip->channels; ++c) {
                const int first = clip->samples[static_cast<std::size_t>(c)];
                const int last =
                    clip->samples[clip->samples.size() - static_cast<std::size_t>(clip->channels - c)];
                seamless = std::abs(first - last) < 1500;
            }
            Expect(seamless, "music \"" + entry.name + "\" loops without a click");
        }
    }

    // Peak and loudness, printed for the record: nothing may clip, an effect must be clearly audible, and
    // music sits under the effects.
    void Levels(const std::string& name, const Engine::SoundClip& clip) {
        // Without this return the mean below would divide zero by zero, and the level comparisons
        // would run on a value that is not a number.
        if (clip.samples.empty()) {
            Expect(false, "sound \"" + name + "\" has samples");
            return;
        }
        int peak = 0;
        double sum = 0.0;
        for (const std::int16_t sample : clip.samples) {
            // Widened to int before abs, because the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
            sum += static_cast<double>(sample) * sample;
        }
        // Decibels relative to full scale: 32768 gives 0, 16384 about -6. Silence gets a fixed
        // -120 because the logarithm of 0 is not finite.
        auto dB = [](double amplitude) {
            return amplitude > 0 ? 20.0 * std::log10(amplitude / 32768.0) : -120.0;
        };
        const double peakDb = dB(peak);
        const double rmsDb = dB(std::sqrt(sum / static_cast<double>(clip.samples.size())));
        char line[160];
        std::snprintf(line, sizeof line, "assetcheck: sound %-15s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS\n",
                      name.c_str(), clip.Seconds(), peakDb, rmsDb);
        _log << line;
        // The limit lies slightly under the 16-bit maximum of 32767, so peaks that only come close
        // to full scale fail as well.
        Expect(peak < 32700, "sound \"" + name + "\" does not clip");
        // Music is judged by rms, its loudness over the whole clip, which must lie between about
        // 1036 and 3277 in sample units. A short effect is judged by its peak, which must exceed
        // about 4125, because silence around a brief hit would pull its rms down.
        if (clip.loop)
            Expect(rmsDb > -30.0 && rmsDb < -20.0,
                   "music \"" + name + "\" plays between -30 and -20 dBFS rms");
        else
            Expect(peakDb > -18.0, "sound \"" + name + "\" peaks above -18 dBFS");
    }

    // ---- table rows -----------------------------------------------------------------------------------

    void TableRows() {
        Varnel::TableSet tables;
        try {
            tables.Load(_options.assets / "tables");
        } catch (const Varnel::TableLoadError& e) {
            Expect(false, std::string("the tables load: ") + e.what());
            return;
        }
        Expect(tables.ItemTable && tables.ShopTable && tables.SkillTable && tables.EquipTable,
               "the item, shop, skill and equipment tables are there");
        // Expect above only records the failure; this return is what keeps the loops below from
        // using a null table.
        if (!tables.ItemTable || !tables.ShopTable || !tables.SkillTable || !tables.EquipTable) return;

        for (const auto& row : tables.ItemTable->Values()) {
            const std::string what =
                "item row " + std::to_string(row->key) + " (\"" + row->spritename + "\")";
            switch (row->type) {
            case Varnel::EItemType::Unit:
                Expect(Has("unit", EAssetType::Skeleton, row->spritename), what + " has its skeleton");
                Expect(Has("items", EAssetType::Sprite, row->spritename), what + " has its portrait");
                break;
            case Varnel::EItemType::Item: {
                Expect(AtlasHas("items", row->spritename), what + " has its picture in the atlas \"items\"");
                // An item that is not equipment may have no row here, hence the null test. Only
                // weapons need a second picture, the region that dresses the hero's weapon slot.
                const auto equip = tables.EquipTable->Get(row->tablekey);
                if (equip && equip->type == Varnel::EEquipType::Weapon)
                    Expect(_heroAtlas && _heroAtlas->FindRegion(row->spritename) != nullptr,
                           what + " has its weapon region in the hero's atlas");
                break;
            }
            case Varnel::EItemType::Goods:
                Expect(AtlasHas("UI", row->spritename), what + " has its picture in the atlas \"UI\"");
                break;
            }
        }
        for (const auto& row : tables.ShopTable->Values()) {
            Expect(Has("items", EAssetType::Sprite, row->spritename),
                   "shop row " + std::to_string(row->key) + " has its picture \"" + row->spritename + "\"");
            // The shop row's name is a term key, not a display text. It is kept until Texts has
            // read terms.csv; the set drops names shared by several rows.
            _tableTerms.insert(row->name);
        }
        for (const auto& row : tables.SkillTable->Values())
            Expect(Has("particle", EAssetType::Effect, row->particlename),
                   "skill row " + std::to_string(row->key) + " has its effect \"" + row->particlename + "\"");
    }

    // Both atlases used here, "items" and "UI", live in the pack "items", so the pack is fixed and
    // only the atlas name varies.
    bool AtlasHas(const std::string& atlas, const std::string& region) const {
        const AssetPack* items = Pack("items");
        return items != nullptr && static_cast<bool>(items->GetAtlasSprite(atlas, region));
    }

    // ---- names in the game's sources ------------------------------------------------------------------

    // Asset names passed literally to the calls that load them, and literals shaped like term keys.
    void SourceNames() {
        // Without a source folder the whole section is skipped without a failure, and Texts then
        // has no terms from code to look up.
        if (_options.source.empty()) return;
        struct Call {
            std::regex pattern;
            const char* pack;
            EAssetType type;
            const char* atlas = nullptr; // a region of this atlas of the pack, instead of an asset
        };
        // Only names written as a literal first argument are seen; names built at run time, or
        // held in a variable, need an entry in kFixedNames to be checked. Group 1 must stay the
        // name in each pattern, since the loop below reads it. The word boundary keeps a call such
        // as ShowEffect("x") from matching the pattern for Effect.
        const std::vector<Call> calls{
            {std::regex(R"((?:PlaySound|->Play)\(\s*"([^"]+)\")"), "sound", EAssetType::Sound},
            {std::regex(R"(\bEffect\(\s*"([^"]+)\")"), "particle", EAssetType::Effect},
            {std::regex(R"(ParticleSprite\(\s*"([^"]+)\")"), "particle", EAssetType::Sprite},
            {std::regex(R"(\bTemplate\(\s*"([^"]+)\")"), "items", EAssetType::Template},
            {std::regex(R"(\bBackground\(\s*"([^"]+)\")"), "background", EAssetType::Background},
            {std::regex(R"(\bItemsSprite\(\s*"([^"]+)\")"), "items", EAssetType::Sprite},
            {std::regex(R"(\bUiAtlasSprite\(\s*"([^"]+)\")"), "items", EAssetType::Atlas, "UI"},
        };
        const std::regex translate(R"(GetLocalization\(\s*"([^"]+)\")");
        // The closing quote must follow the key directly, so "Shop_Title" matches but "Shop_Title:
        // " does not. The raw string needs its own delimiter because the pattern itself contains a
        // parenthesis followed by a quote.
        const std::regex literal(
            R"re("((?:UI|Tutorial|Shop|Common|Login|Loading|Update|Start|Language|Battle|Option)_[A-Za-z0-9_]+)")re");
        std::error_code ec;
        std::vector<fs::path> files;
        // Errors go into ec instead of being thrown; an unreadable folder ends the walk, and a
        // missing one yields no files, which the check below reports.
        for (auto it = fs::recursive_directory_iterator(_options.source, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            const auto ext = it->path().extension();
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(it->path());
        }
        // Directory order is unspecified. Sorting keeps the log the same from run to run and
        // settles which file is named as the first user of an asset or term.
        std::sort(files.begin(), files.end());
        Expect(!files.empty(), "the game's sources are found under " + _options.source.string());
        std::set<std::string> seen;
        for (const auto& file : files) {
            const std::string text = ReadFile(file);
            const std::string where = fs::relative(file, _options.source, ec).string();
            for (const auto& call : calls) {
                for (auto m = std::sregex_iterator(text.begin(), text.end(), call.pattern);
                     m != std::sregex_iterator(); ++m) {
                    const std::string name = (*m)[1].str();
                    const std::string what =
                        call.atlas != nullptr
                            ? std::string("the region \"") + name + "\" of the atlas \"" + call.atlas + "\""
                            : std::string(AssetTypeName(call.type)) + " \"" + name + "\"";
                    // Each asset is checked once, at its first use. The pack is part of the key,
                    // so equal names in different packs stay separate.
                    if (!seen.insert(std::string(call.pack) + "/" + what).second) continue;
                    const bool found =
                        call.atlas != nullptr ? AtlasHas(call.atlas, name) : Has(call.pack, call.type, name);
                    Expect(found, where + " asks for " + what + " of the pack \"" + call.pack + "\"");
                }
            }
            // Arguments of GetLocalization are terms for certain and go in as they are. The wider
            // literal pattern also catches asset names, so its hits are filtered below.
            for (const std::regex* pattern : {&translate, &literal}) {
                for (auto m = std::sregex_iterator(text.begin(), text.end(), *pattern);
                     m != std::sregex_iterator(); ++m) {
                    const std::string name = (*m)[1].str();
                    // A sprite name such as "UI_Button_Blue" has the shape of a term key. It is
                    // skipped as long as a pack holds it; if the asset is absent, the literal
                    // counts as a term and Texts reports it.
                    if (pattern == &literal && IsAssetName(name)) continue;
                    // emplace leaves an existing entry alone, so the first file in sorted order is
                    // the one named.
                    _codeTerms.emplace(name, where);
                }
            }
        }
    }

    // Searches the entries of every opened pack, then the regions inside the two atlases, which
    // have no pack entries of their own.
    bool IsAssetName(const std::string& name) const {
        for (const auto& [packName, pack] : _packs) {
            for (const auto& entry : pack->Entries())
                if (entry.name == name) return true;
        }
        return AtlasHas("UI", name) || AtlasHas("items", name);
    }

    // ---- texts ----------------------------------------------------------------------------------------

    void Texts() {
        const fs::path file = _options.assets / "localization" / "terms.csv";
        std::vector<std::vector<std::string>> rows;
        std::string error;
        const bool parsed = Engine::ParseCsv(ReadFile(file), rows, error);
        Expect(parsed && !rows.empty(), "terms.csv reads: " + error);
        if (!parsed || rows.empty()) return;
        const std::vector<std::string> header{"Key", kLanguages[0], kLanguages[1], kLanguages[2],
                                              kLanguages[3]};
        // A wrong header is recorded but the rows are still read by position, so their own
        // problems show in the same run.
        Expect(rows.front() == header,
               "terms.csv has the columns Key, English, Korean, Russian, Chinese (Taiwan)");
        std::set<std::string> keys;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto& row = rows[r];
            if (row.size() != header.size() || row[0].empty()) {
                Expect(false, "terms.csv line " + std::to_string(r + 1) + " has a key and four texts");
                continue;
            }
            Expect(keys.insert(row[0]).second, "the term \"" + row[0] + "\" is written once");
            // English decides whether {0} belongs in the term. With "Floor {0}" in English, a
            // translation without {0} fails, and so does one that adds {0} where English has none.
            const bool placeholder = row[1].find("{0}") != std::string::npos;
            for (std::size_t c = 1; c < row.size(); ++c) {
                const std::string& text = row[c];
                const bool keeps = (text.find("{0}") != std::string::npos) == placeholder;
                Expect(!text.empty() && keeps, "the term \"" + row[0] + "\" reads in " + header[c] +
                                                   (keeps ? "" : " with the same {0} as in English"));
                // Collected even when the check above failed, so Font covers every text of the
                // well-formed rows.
                _texts.push_back({header[c], text});
            }
        }
        // Checked after all rows are read, because a term may stand anywhere in the file. Only
        // this direction is tested: a term in terms.csv that no table or source uses is not
        // reported.
        for (const auto& [term, where] : _codeTerms)
            Expect(keys.count(term) > 0, where + " uses the term \"" + term + "\"");
        for (const auto& term : _tableTerms)
            Expect(keys.count(term) > 0, "the shop table uses the term \"" + term + "\"");
    }

    // ---- font coverage --------------------------------------------------------------------------------

    // Every character of every text is drawn by the face the game uses for its language (Korean and
    // Chinese (Taiwan) have regional faces; the others use the default one).
    void Font() {
        // The font is optional; with none given, coverage is left unchecked and no failure is
        // counted.
        if (_options.font.empty()) return;
        // The engine that draws the game's text everywhere.
        Engine::StbGlyphSource glyphs(_options.font);
        Expect(glyphs.Ready(), "the font " + _options.font.string() + " opens (" + glyphs.Error() + ")");
        if (!glyphs.Ready()) return;
        // A set of pairs, so a character missing from a hundred Korean texts is reported once for
        // Korean, and again for another language that also lacks it.
        std::set<std::pair<std::string, char32_t>> missing;
        for (const auto& [language, text] : _texts) {
            const int face = Engine::FontFaceFor(language == "Korean" ? Engine::ETextLanguage::Korean
                                                 : language == "Chinese (Taiwan)"
                                                     ? Engine::ETextLanguage::ChineseTraditional
                                                     : Engine::ETextLanguage::Default);
            for (char32_t cp : CodePoints(text)) {
                // Line breaks control the layout and need no glyph.
                if (cp == '\n' || cp == '\r') continue;
                if (!glyphs.Provides(face, cp)) missing.insert({language, cp});
            }
        }
        for (const auto& [language, cp] : missing)
            Expect(false, "the font draws U+" + Hex(cp) + " (in " + language + ")");
        // One summary check on top of the single failures: three missing characters count as four
        // failures, and full coverage counts as one pass.
        Expect(missing.empty(), "the font draws every character of every text");
    }

    static std::string Hex(char32_t cp) {
        char buffer[16];
        // At least four digits, as code points are usually written: 0x41 gives 0041, while 0x1F600
        // keeps its five.
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(cp));
        return buffer;
    }

    // Options and log are held by reference and must outlive the Checker; CheckAssets meets this
    // by keeping the Checker local to its own call.
    const CheckOptions& _options;
    std::ostream& _log;
    std::map<std::string, std::unique_ptr<AssetPack>> _packs;
    std::shared_ptr<const Engine::Atlas> _heroAtlas;
    std::map<std::string, std::string> _codeTerms; // term -> first file using it
    std::set<std::string> _tableTerms;
    std::vector<std::pair<std::string, std::string>> _texts; // language, text
    int _passed = 0;
    int _failed = 0;
};

} // namespace

// The result is true only if no check failed. A fresh Checker for each call starts the counters
// and collected names from empty.
bool CheckAssets(const CheckOptions& options, std::ostream& log) {
    Checker checker(options, log);
    return checker.Run();
}

} // namespace AssetGen
