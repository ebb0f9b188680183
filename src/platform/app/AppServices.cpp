/*
 * Builds the shared services in a fixed order: preferences, localization, asset packs, then sound.
 * A step that fails adds its message to the warnings and construction goes on.
 */
#include "AppServices.h"

#include "engine/ui/Text.h"

namespace Engine {

std::string LanguageForSystemTag(const std::string& tag) {
    // "zh-Hant" is cut to "zh"; a tag without a separator is kept whole, because substr accepts
    // npos as a length.
    const std::string language = tag.substr(0, tag.find_first_of("-_"));
    if (language == "ko") return "Korean";
    if (language == "ru") return "Russian";
    if (language == "zh") return "Taiwan";
    return "English";
}

AppServices::AppServices(const AppPaths& paths, IAudioDevice& audio, const std::string& systemLanguage)
    : _prefs(paths.data / "prefs.json"), _audio(audio) {
    if (!_prefs.LastError().empty()) _warnings.push_back(_prefs.LastError());
    _prefs.MakeCurrent();

    // Connected before the language is first set below, so that change can already reach Text.
    _languageToText = _localization.LanguageChanged.Connect(
        [this](const std::string&) { Text::SetDefaultLanguage(_localization.TextLanguage()); });
    std::string error;
    if (!_localization.LoadCsvFile(paths.assets / "localization" / "terms.csv", error))
        _warnings.push_back(error);
    _localization.SetCurrentLanguage(LanguageForSystemTag(systemLanguage));
    _localization.MakeCurrent();

    for (const char* name : {"unit", "items", "particle", "background"}) {
        auto pack = AssetPack::Open(paths.packs / (std::string(name) + ".pack"), error);
        if (pack) {
            _packs.Add(std::move(pack));
        } else {
            _warnings.push_back(error);
            break; // later packs would take the wrong numbers
        }
    }
    if (auto sounds = AssetPack::Open(paths.packs / "sound.pack", error)) {
        // An earlier failure may have left its message here, and only a non-empty text tells that
        // AddSounds failed.
        error.clear();
        _audio.AddSounds(*sounds, error);
        if (!error.empty()) _warnings.push_back(error);
    } else {
        _warnings.push_back(error);
    }
    _audio.MakeCurrent();
}

} // namespace Engine
