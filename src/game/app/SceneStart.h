// The start scene's driver: brings the game from launch to the main scene. It loads the tables, waits
// for the backend, then builds in three steps (screens, asset packs, language), each setting a flag;
// with every flag set it signs in by the stored login type (or shows the login menu), loads the
// player's data and switches to the main scene through the loading scene.
#pragma once

#include "core/Routine.h"
#include "game/app/SceneBase.h"
#include "game/state/ELoginType.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class AssetPackRequest;
}

namespace Varnel {

// Reads of the asset packs started at launch, before the start scene exists, so the files are read
// while the game sets up; the start scene's pack step takes each one when it asks for that file.
class PackReads {
public:
    PackReads();
    ~PackReads();
    PackReads(const PackReads&) = delete;
    PackReads& operator=(const PackReads&) = delete;

    // Starts one read per pack path (SceneStart::kPackPaths) in `packDirectory`.
    void Start(const std::filesystem::path& packDirectory);
    // The read started for `file`, handed over once; null when none was started for it.
    std::unique_ptr<Engine::AssetPackRequest> Take(const std::filesystem::path& file);
    // True once every read started here has finished (or been taken): a test that counts frames
    // waits for it, so the reads' own timing does not move the start scene's frames.
    bool AllDone() const;

private:
    std::vector<std::unique_ptr<Engine::AssetPackRequest>> _requests;
};

class SceneStart : public SceneBase {
public:
    enum class ESceneStart : int { None = 1, AssetBundle = 2, InitUI = 4, Language = 8, All = 15 };

    static constexpr const char* kSceneName = "SceneStart";
    static constexpr const char* kMainScene = "SceneMain";
    static constexpr double kChangeSceneDelay = 0.5;
    // The asset packs in load order; a pack's position is its EAssetBundle number.
    static constexpr std::array<const char*, 4> kPackPaths = {"/unit", "/items", "/particle", "/background"};

    int _eCompleted = static_cast<int>(ESceneStart::None);
    std::vector<std::string> _filePath;
    ELoginType eLoginType = ELoginType::None;

    void BackendAvailable(bool available);
    Core::Routine CoBuildScene();
    Core::Routine InitUI();
    Core::Routine AssetBundleLoad();
    Core::Routine DownAssetBundle(std::string url, std::function<void()> complete);
    Core::Routine CoSetLanguage();
    Core::Routine CoChangeScene();
    void UpdateCompleted(ESceneStart eCompleted);
    // The user-data load after sign-in; its completion starts CoChangeScene. A load the player gives up
    // on ends the sign-in, so the next tap of a sign-in button signs in and loads again.
    void GetUserInfo();
    // Until the backend is reachable: after kUnreachableSeconds the player reads that the server cannot
    // be reached, with Retry; the box closes by itself when the server comes.
    Core::Routine CoWatchServer();
    static constexpr double kUnreachableSeconds = 3.0;

    bool IsCompleted() const { return _eCompleted == static_cast<int>(ESceneStart::All); }
    // Where the asset packs are read from: the application package's assets folder.
    std::filesystem::path packDirectory;
    // Reads started at launch; null: each pack is read when the pack step asks for it.
    PackReads* packReads = nullptr;

protected:
    void Start() override;

private:
    void ShowUnreachable();

    bool _buildStarted = false;
    bool _unreachableShown = false;
};

// The localization name of a stored language code (10, 23, 30, 40, 41); empty for any other code.
std::string LanguageForCode(int code);
// The localization name for a system language tag ("ko-KR" gives "Korean"); "English" for any language
// other than Korean, Russian and Chinese.
std::string LanguageForSystemTag(const std::string& tag);

} // namespace Varnel
