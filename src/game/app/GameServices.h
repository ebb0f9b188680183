// The services the running game's scenes and screens share: stored preferences, texts, sound, the
// platform, the deployment settings and where the asset packs are. The wiring (GameApp) owns them and
// makes them current for as long as the game runs.
#pragma once

#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "game/app/DeploymentSettings.h"

#include <filesystem>
#include <vector>

namespace Engine {
class AudioManager;
class IPlatform;
class Localization;
class PlayerPrefs;
} // namespace Engine

namespace Varnel {

class PackReads;
class SoundPackLoad;

struct GameServices {
    Engine::PlayerPrefs& prefs;
    Engine::Localization& texts;
    // Null when the game runs without sound.
    Engine::AudioManager* audio = nullptr;
    // Null in unit tests that run the loop without a platform.
    Engine::IPlatform* platform = nullptr;
    const DeploymentSettings& settings;
    // The folder of the built .pack files (the application package's assets).
    std::filesystem::path packDirectory;
    std::filesystem::path dataDirectory;
    // The pack reads started at launch, for the start scene to take; null: none were started.
    PackReads* packReads = nullptr;
    // The sound pack's decode; null without sound.
    SoundPackLoad* sounds = nullptr;
    // The pictures the main scene shows, gathered when it is built; the loading scene has them made
    // ready for drawing while its bar fills, so the main scene's first frame does not make them.
    std::vector<Engine::ImagePtr> mainScenePictures;
    // Those of its pictures that fill the screen (its backdrops), as they are drawn: made at screen size
    // too, which is most of the work.
    std::vector<Engine::Sprite> mainSceneBackdrops;

    // The services of the running game; null when none runs.
    static GameServices* Current() { return CurrentSlot(); }
    static void SetCurrent(GameServices* services) { CurrentSlot() = services; }

private:
    static GameServices*& CurrentSlot() {
        static GameServices* current = nullptr;
        return current;
    }
};

} // namespace Varnel
