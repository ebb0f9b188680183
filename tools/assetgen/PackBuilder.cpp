/*
 * Turns the art and JSON sources into pack files, one pack at a time. BuildPacks makes a fresh
 * Builder for each name; its Build collects source files, encodes them and adds them to a pack
 * writer, then reads the built bytes back through the engine's loader to check them. Only a pack
 * that passes is written to the output folder. Helpers report problems through Fail, which sets a
 * shared flag that Build tests between the stages, so one run can list many problems.
 */
#include "PackBuilder.h"

#include "AtlasPacker.h"
#include "Rasterizer.h"
#include "SoundSynth.h"
#include "engine/assets/AssetPack.h"
#include "engine/assets/AssetPackWriter.h"
#include "engine/assets/AssetPayloads.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace AssetGen {

namespace fs = std::filesystem;

namespace {

// Sorted, so packs come out byte-identical whatever order the directory lists.
std::vector<fs::path> FilesIn(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing folder counts as an empty one, so a pack needs only the art folders it uses.
    if (!fs::is_directory(dir, ec)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Only files directly in the folder count, and the extension must match exactly: "a.SVG"
        // is passed over when ".svg" is asked for.
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Same rules as FilesIn, for subfolders: one level deep, sorted, and empty when the folder does
// not exist.
std::vector<fs::path> DirsIn(const fs::path& dir) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return dirs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_directory()) dirs.push_back(entry.path());
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// Opened as binary so the bytes reach the pack without newline translation. `text` is left alone
// when the file cannot be opened.
bool ReadText(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Builds a single pack. It keeps references to the options and the log, so both must outlive it,
// and its failure flag is never reset, so each pack needs its own instance.
class Builder {
public:
    Builder(const Options& options, std::ostream& log)
        : _options(options), _log(log), _rasterizer(options.rsvg, options.work) {}

    // Works in three stages: add all sources, read the result back and check it, write it. A
    // failure in one stage prevents the next, so a pack that fails a check leaves the file of an
    // earlier build untouched.
    bool Build(const std::string& packName) {
        Engine::AssetPackWriter writer;
        const fs::path art = _options.assets / "art" / packName;

        for (const auto& svg : FilesIn(art / "sprites", ".svg"))
            AddImage(writer, Engine::EAssetType::Sprite, svg);
        for (const auto& svg : FilesIn(art / "backgrounds", ".svg"))
            AddImage(writer, Engine::EAssetType::Background, svg);
        for (const auto& dir : DirsIn(art / "atlases"))
            AddAtlas(writer, dir);
        for (const auto& json : FilesIn(art / "templates", ".json"))
            AddText(writer, Engine::EAssetType::Template, json);
        // Skeletons, effects and sounds lie outside the art folder, so the pack name decides who
        // takes them. These names must match kPackNames: after renaming a pack only there, its
        // sources would be left out here without an error.
        if (packName == "unit") {
            for (const auto& json : FilesIn(_options.assets / "skeletons", ".json")) {
                AddText(writer, Engine::EAssetType::Skeleton, json);
            }
        }
        if (packName == "particle") {
            for (const auto& json : FilesIn(_options.assets / "effects", ".json")) {
                AddText(writer, Engine::EAssetType::Effect, json);
            }
        }
        if (packName == "sound") {
            for (const auto& json : FilesIn(_options.assets / "sounds", ".json"))
                AddSound(writer, json);
        }
        // The adding steps carry on after a failure, so the problems of many sources are listed
        // together. Reading back must wait until all were added, or a sprite that failed to
        // rasterize would be reported again by each template or effect that uses it.
        if (_failed) return false;

        std::string error;
        // The check runs on bytes in memory, before anything touches the output folder. The file
        // itself is later written from the same writer, so nothing may be added to it after this
        // point.
        auto pack = Engine::AssetPack::FromBytes(writer.Build(), packName, error);
        if (!pack) return Fail(packName + ": the built pack does not read back: " + error);
        Verify(*pack);
        CheckBorders(*pack, art / "borders.json");
        // Verify and CheckBorders return nothing; the flag tells whether either of them found a
        // problem.
        if (_failed) return false;

        std::error_code ec;
        fs::create_directories(_options.out, ec);
        if (!writer.WriteFile(_options.out / (packName + ".pack"), error)) return Fail(error);
        _log << "assetgen: " << packName << ".pack: " << writer.Count() << " assets\n";
        return true;
    }

private:
    // Returns false in every case so that Build can log and leave in one statement. The void
    // helpers ignore the result and rely on the flag.
    bool Fail(const std::string& message) {
        _log << "assetgen: error: " << message << "\n";
        _failed = true;
        return false;
    }

    // Common end of all the adding helpers. `source` serves only the error message, so that a
    // refused asset can be traced to its file or folder.
    void Add(Engine::AssetPackWriter& writer, Engine::EAssetType type, const std::string& name,
             const fs::path& source, std::vector<std::uint8_t> bytes) {
        std::string error;
        if (!writer.Add(type, name, std::move(bytes), error)) Fail(source.string() + ": " + error);
    }

    // Serves sprites and backgrounds alike, which differ only in the asset type and the pivot. A
    // failed image is skipped and the caller goes on with the next one.
    void AddImage(Engine::AssetPackWriter& writer, Engine::EAssetType type, const fs::path& svg) {
        std::string error;
        auto image = _rasterizer.Rasterize(svg, error);
        if (!image) {
            Fail(error);
            return;
        }
        // A background stands on its bottom edge: placed at the battle's picture point and fitted to the
        // screen's width, its ground then meets the units' feet on tall and wide phones alike.
        Engine::Payload::ImageHeader header;
        if (type == Engine::EAssetType::Background) header.pivot = {0.5f, 1.0f};
        Add(writer, type, svg.stem().string(), svg, Engine::Payload::EncodeImage(*image, header));
    }

    // Packs all the images of one folder onto a shared page. The first image that fails gives up
    // the whole atlas, since templates may name any of its regions.
    void AddAtlas(Engine::AssetPackWriter& writer, const fs::path& dir) {
        std::vector<AtlasInput> inputs;
        for (const auto& svg : FilesIn(dir, ".svg")) {
            std::string error;
            auto image = _rasterizer.Rasterize(svg, error);
            if (!image) {
                Fail(error);
                return;
            }
            // The file name without extension becomes the region name: sword.svg in the folder
            // Hero is what a template calls "Hero/sword".
            inputs.push_back({svg.stem().string(), std::move(image)});
        }
        // An empty folder is an error, not an empty atlas, so PackAtlas is given at least one
        // image.
        if (inputs.empty()) {
            Fail(dir.string() + ": an atlas folder with no .svg files");
            return;
        }
        const PackedAtlas packed = PackAtlas(inputs);
        // The atlas is named after its folder.
        Add(writer, Engine::EAssetType::Atlas, dir.filename().string(), dir,
            Engine::Payload::EncodeAtlas(packed.regions, *packed.page, 100.0f));
    }

    // Stores the JSON byte for byte without parsing it. Malformed content is therefore not noticed
    // here but in Verify, when the loader decodes the asset.
    void AddText(Engine::AssetPackWriter& writer, Engine::EAssetType type, const fs::path& json) {
        std::string text;
        if (!ReadText(json, text)) {
            Fail(json.string() + ": cannot read");
            return;
        }
        Add(writer, type, json.stem().string(), json, Bytes(text));
    }

    void AddSound(Engine::AssetPackWriter& writer, const fs::path& json) {
        std::string text;
        std::string error;
        if (!ReadText(json, text)) {
            Fail(json.string() + ": cannot read");
            return;
        }
        // The pack holds finished samples, not the definition. The synthesizer knows only the
        // sound's name, so the path is put in front of its message below.
        auto clip = SynthesizeSound(text, json.stem().string(), error);
        if (!clip) {
            Fail(json.string() + ": " + error);
            return;
        }
        Add(writer, Engine::EAssetType::Sound, json.stem().string(), json,
            Engine::Payload::EncodeSound(*clip));
    }

    // Decodes every asset with the game's loader and checks what names other assets.
    void Verify(const Engine::AssetPack& pack) {
        using Engine::EAssetType;
        for (const auto& entry : pack.Entries()) {
            std::string problem;
            // `problem` stays empty for an asset that passes; decoding errors and missing
            // references both end up in it.
            switch (entry.type) {
            case EAssetType::Sprite:
            case EAssetType::Background:
                problem = pack.GetSprite(entry.name).Error();
                break;
            case EAssetType::Atlas:
                problem = pack.GetAtlas(entry.name).Error();
                break;
            case EAssetType::Skeleton:
                problem = pack.GetSkeleton(entry.name).Error();
                break;
            case EAssetType::Sound:
                problem = pack.GetSound(entry.name).Error();
                break;
            case EAssetType::Effect: {
                const auto effect = pack.GetEffect(entry.name);
                problem = effect.Error();
                if (effect) {
                    // An emitter may have no sprite, but one that names a sprite must find it in
                    // this same pack. When several are missing, the message names the last of
                    // them.
                    for (const auto& emitter : effect->emitters) {
                        if (!emitter.sprite.empty() && !pack.GetSprite(emitter.sprite)) {
                            problem = "emitter \"" + emitter.name + "\" uses the missing sprite \"" +
                                      emitter.sprite + "\"";
                        }
                    }
                }
                break;
            }
            case EAssetType::Template: {
                const auto node = pack.GetTemplate(entry.name);
                problem = node.Error();
                // The sprite check needs a decoded tree, so it runs only on success; otherwise the
                // loader's error stands.
                if (node) problem = CheckTemplateSprites(pack, *node);
                break;
            }
            }
            // The loop goes on after a failure, so each bad asset of the pack gets its own line.
            if (!problem.empty())
                Fail(pack.Name() + ": " + std::string(AssetTypeName(entry.type)) + " \"" + entry.name +
                     "\": " + problem);
        }
    }

    // The 9-slice borders of stretchable sprites live beside the art (borders.json) until the pack
    // format carries them; every entry must name a sprite of the pack and leave a centre to stretch.
    void CheckBorders(const Engine::AssetPack& pack, const fs::path& file) {
        std::error_code ec;
        // The file is optional: a pack without stretchable sprites needs none.
        if (!fs::exists(file, ec)) return;
        std::string text;
        if (!ReadText(file, text)) {
            Fail(file.string() + ": cannot read");
            return;
        }
        // Covers malformed JSON as well as values of the wrong type, so either becomes a logged
        // failure and does not end the program.
        try {
            const auto root = nlohmann::json::parse(text);
            const auto borders = root.find("borders");
            // find gives end() when the root is not an object, so a file holding just an array is
            // also reported here.
            if (borders == root.end() || !borders->is_object()) {
                Fail(file.string() + ": needs an object \"borders\"");
                return;
            }
            for (const auto& [name, value] : borders->items()) {
                // Entries are judged one by one: a bad one is reported and skipped, and the rest
                // are still checked.
                const auto sprite = pack.GetSprite(name);
                if (!sprite) {
                    Fail(file.string() + ": \"" + name + "\" is no sprite of the pack");
                    continue;
                }
                if (!value.is_array() || value.size() != 4 ||
                    !std::all_of(value.begin(), value.end(),
                                 [](const auto& v) { return v.is_number() && v >= 0; })) {
                    Fail(file.string() + ": \"" + name +
                         "\" needs four non-negative numbers (left, top, right, bottom)");
                    continue;
                }
                const Engine::Vec2 size = sprite->Size();
                // Opposite borders must add up to less than the sprite's size. With a width of 40,
                // left 20 and right 20 are refused because nothing remains between them, while 20
                // and 19 leave 1.
                if (value[0].get<float>() + value[2].get<float>() >= size.x ||
                    value[1].get<float>() + value[3].get<float>() >= size.y)
                    Fail(file.string() + ": the borders of \"" + name + "\" leave no centre to stretch");
            }
        } catch (const nlohmann::json::exception& e) {
            Fail(file.string() + ": " + e.what());
        }
    }

    // Walks the tree depth first, a node before its children, and returns the first problem found
    // or an empty string. A template with two missing sprites thus reports the second only once
    // the first is mended.
    std::string CheckTemplateSprites(const Engine::AssetPack& pack, const Engine::NodeTemplate& node) {
        if (!node.sprite.empty()) {
            // A slash marks an atlas region: "Hero/sword" looks up region "sword" in atlas "Hero".
            // Only the first slash splits, so "A/b/c" asks for "b/c" in "A". Without a slash the
            // name is a sprite of its own.
            const auto slash = node.sprite.find('/');
            const bool found = slash == std::string::npos
                                   ? static_cast<bool>(pack.GetSprite(node.sprite))
                                   : static_cast<bool>(pack.GetAtlasSprite(node.sprite.substr(0, slash),
                                                                           node.sprite.substr(slash + 1)));
            if (!found) return "node \"" + node.name + "\" uses the missing sprite \"" + node.sprite + "\"";
        }
        for (const auto& child : node.children) {
            if (auto problem = CheckTemplateSprites(pack, child); !problem.empty()) return problem;
        }
        return {};
    }

    const Options& _options;
    std::ostream& _log;
    Rasterizer _rasterizer;
    // Set by Fail and never cleared; once true, Build can no longer reach the write.
    bool _failed = false;
};

} // namespace

bool BuildPacks(const Options& options, std::ostream& log) {
    bool ok = true;
    for (const auto& name : kPackNames) {
        Builder builder(options, log);
        // Build stands left of && on purpose: the other way round, the first failure would
        // short-circuit the call and the remaining packs would be neither built nor checked.
        ok = builder.Build(name) && ok;
    }
    return ok;
}

} // namespace AssetGen
