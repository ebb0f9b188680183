// The services every run of the client sets up around the loop: stored preferences, the localization
// with the shipped terms, the audio manager with the sound pack, and the asset packs in load order.
#pragma once

#include "engine/assets/AssetPackStore.h"
#include "engine/services/AudioManager.h"
#include "engine/services/IAudioDevice.h"
#include "engine/services/Localization.h"
#include "engine/services/PlayerPrefs.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct AppPaths {
    std::filesystem::path assets; // the assets/ folder (terms.csv)
    std::filesystem::path packs;  // the built .pack files
    std::filesystem::path data;   // the user's data directory
};

class AppServices {
public:
    // Problems (a missing pack, an unreadable terms file) are collected in Warnings(); the game still
    // starts, showing term keys or missing pictures, rather than not at all.
    AppServices(const AppPaths& paths, IAudioDevice& audio, const std::string& systemLanguage);

    PlayerPrefs& Prefs() { return _prefs; }
    Localization& Texts() { return _localization; }
    AudioManager& Audio() { return _audio; }
    AssetPackStore& Packs() { return _packs; }
    const std::vector<std::string>& Warnings() const { return _warnings; }

private:
    PlayerPrefs _prefs;
    Localization _localization;
    AudioManager _audio;
    AssetPackStore _packs;
    Core::Subscription _languageToText;
    std::vector<std::string> _warnings;
};

// The localization name for an IETF tag from the system: Korean, Russian, Chinese (either script) map to
// their language, anything else to English.
std::string LanguageForSystemTag(const std::string& tag);

} // namespace Engine
