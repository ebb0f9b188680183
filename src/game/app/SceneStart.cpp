#include "game/app/SceneStart.h"

#include "core/Log.h"
#include "engine/assets/AssetPackStore.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Localization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/ViewManager.h"
#include "game/app/LoginManager.h"
#include "game/app/SceneController.h"
#include "game/net/IBackend.h"
#include "game/net/UserDataLoad.h"
#include "game/screens/MessageBox.h"
#include "game/screens/UIBase.h"
#include "game/state/AssetBundleDocument.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <fmt/format.h>

namespace Varnel {

namespace {

constexpr const char* kMasterCanvas = "MasterCanvas";
constexpr const char* kLoginMenu = "LoginMenu";

void InitScreensUnder(const char* canvasName) {
    Engine::Node* canvas =
        Engine::Application::Current().FindByName(canvasName, Engine::EFind::IncludeInactive);
    if (canvas == nullptr) return;
    for (UIBase* screen : canvas->GetComponentsInChildren<UIBase>(Engine::EFind::IncludeInactive))
        screen->Init();
}

} // namespace

void PackReads::Start(const std::filesystem::path& packDirectory) {
    for (const char* pack : SceneStart::kPackPaths) {
        const auto file = Engine::PackFileForUrl(pack, packDirectory);
        if (!file.empty()) _requests.push_back(Engine::AssetPackRequest::Start(file));
    }
}

std::unique_ptr<Engine::AssetPackRequest> PackReads::Take(const std::filesystem::path& file) {
    for (auto& request : _requests) {
        if (request && request->File() == file) return std::move(request);
    }
    return nullptr;
}

bool PackReads::AllDone() const {
    return std::all_of(_requests.begin(), _requests.end(),
                       [](const auto& request) { return !request || request->IsDone(); });
}

PackReads::PackReads() = default;
PackReads::~PackReads() = default;

std::string LanguageForCode(int code) {
    switch (code) {
    case 10:
        return "English";
    case 23:
        return "Korean";
    case 30:
        return "Russian";
    case 40:
    case 41:
        return "Taiwan";
    default:
        return {};
    }
}

std::string LanguageForSystemTag(const std::string& tag) {
    const std::string language = tag.substr(0, tag.find_first_of("-_"));
    if (language == "ko") return "Korean";
    if (language == "ru") return "Russian";
    if (language == "zh") return "Taiwan";
    return "English";
}

void SceneStart::Start() {
    SceneBase::Start();
    GameDocument::Instance().ShowLoadingImage();
    if (auto* prefs = Engine::PlayerPrefs::Current())
        eLoginType = static_cast<ELoginType>(prefs->GetInt("logintype", 0));
    TableManager::Instance().Init();
    Subscriptions() +=
        LoginManager::Instance().IsCompleteLogin.SubscribeSkipCurrent([this](const bool& complete) {
            if (complete) GetUserInfo();
        });
    // The listener hears the current state at once, so a backend that came up first is not missed.
    Subscriptions() += Web::Backend::Get()->SubscribeAvailability(
        [this](const bool& available) { BackendAvailable(available); });
    // The message boxes can be needed before the build initialises the screens: the server may be away.
    if (Engine::Node* canvas =
            Engine::Application::Current().FindByName(kMasterCanvas, Engine::EFind::IncludeInactive)) {
        for (auto* box :
             canvas->GetComponentsInChildren<UI::MessageBox::MessageBox_OK>(Engine::EFind::IncludeInactive))
            box->Init();
        for (auto* box : canvas->GetComponentsInChildren<UI::MessageBox::MessageBox_YESNO>(
                 Engine::EFind::IncludeInactive))
            box->Init();
    }
    if (!_buildStarted) StartRoutine(CoWatchServer());
}

Core::Routine SceneStart::CoWatchServer() {
    co_await Core::Seconds(kUnreachableSeconds);
    if (!_buildStarted && !Web::Backend::Get()->IsAvailable()) ShowUnreachable();
}

void SceneStart::ShowUnreachable() {
    _unreachableShown = true;
    const Engine::ComponentRef<SceneStart> self(this);
    // Both answers wait again: there is nothing to play without the server.
    const auto again = [self] {
        if (SceneStart* start = self.Get()) {
            start->_unreachableShown = false;
            if (!start->_buildStarted) start->StartRoutine(start->CoWatchServer());
        }
    };
    UI::MessageBox::MessageBoxUtility::ShowMessage_RETRY(
        Utilize::Instance().GetLocalization("Net_Unavailable"), again, again);
}

void SceneStart::BackendAvailable(bool available) {
    if (available && _unreachableShown) {
        _unreachableShown = false;
        if (auto* box = UI::MessageBox::MessageBoxUtility::YesNoBox()) box->Disarm();
        Engine::Views().Hide(UI::MessageBox::MessageBoxUtility::kYesNoElement,
                             UI::MessageBox::MessageBoxUtility::kCategory, /*instant=*/true);
    }
    // One build per start scene: a second report would double every button subscription and sign in twice.
    if (!available || _buildStarted) return;
    _buildStarted = true;
    StartRoutine(CoBuildScene());
}

Core::Routine SceneStart::CoBuildScene() {
    co_await Core::Run(InitUI());
    co_await Core::Run(AssetBundleLoad());
    co_await Core::Run(CoSetLanguage());
}

// The three build steps go on without a frame between them: the driver is the scene's last object, so
// every screen has started before its Init, and neither the packs (read since launch) nor the language
// need a frame of their own. Each step that waits for something still waits for it.
Core::Routine SceneStart::InitUI() {
    InitScreensUnder(kMasterCanvas);
    UpdateCompleted(ESceneStart::InitUI);
    co_return;
}

Core::Routine SceneStart::AssetBundleLoad() {
    const std::string url = "jar:file://" + packDirectory.string() + "!/assets";
    _filePath.clear();
    for (const char* pack : kPackPaths)
        _filePath.emplace_back(pack);
    // Not awaited: the language step runs while the packs load.
    StartRoutine(DownAssetBundle(url, [this] { UpdateCompleted(ESceneStart::AssetBundle); }));
    co_return;
}

Core::Routine SceneStart::DownAssetBundle(std::string url, std::function<void()> complete) {
    auto& store = AssetBundleDocument::Instance().AssetBundle();
    std::size_t i = 0;
    while (store.Count() != _filePath.size()) {
        // A store that already holds packs from an earlier start goes on from where it is.
        i = store.Count();
        if (i >= _filePath.size()) co_return;
        const auto file = Engine::PackFileForUrl(fmt::format("{0}{1}", url, _filePath[i]), packDirectory);
        std::unique_ptr<Engine::AssetPackRequest> request =
            packReads != nullptr ? packReads->Take(file) : nullptr;
        if (!request) request = Engine::AssetPackRequest::Start(file);
        while (!request->IsDone())
            co_await Core::NextFrame();
        auto pack = request->TakePack();
        // A pack that cannot be read is never stored: later packs would take its number. The start
        // scene stays on its loading image.
        if (!pack) {
            Core::LogError("Asset pack " + _filePath[i] + " could not be loaded: " + request->Error());
            co_return;
        }
        store.Add(std::move(pack));
    }
    if (complete) complete();
}

Core::Routine SceneStart::CoSetLanguage() {
    auto* localization = Engine::Localization::Current();
    auto* prefs = Engine::PlayerPrefs::Current();
    if (localization != nullptr) {
        if (prefs != nullptr && prefs->HasKey("language")) {
            const std::string language = LanguageForCode(prefs->GetInt("language", 0));
            if (!language.empty()) localization->SetCurrentLanguage(language);
        } else {
            Engine::IPlatform* platform = Engine::Application::Current().Platform();
            localization->SetCurrentLanguage(
                LanguageForSystemTag(platform != nullptr ? platform->SystemLanguage() : std::string("en")));
        }
    }
    UpdateCompleted(ESceneStart::Language);
    co_return;
}

void SceneStart::UpdateCompleted(ESceneStart eCompleted) {
    _eCompleted |= static_cast<int>(eCompleted);
    if (_eCompleted != static_cast<int>(ESceneStart::All)) return;
    GameDocument::Instance().HideLoadingImage();
    switch (eLoginType) {
    case ELoginType::None:
        Engine::Views().Show(kLoginMenu, kSceneName, /*addToNavigationHistory=*/false, /*instant=*/false);
        break;
    case ELoginType::Guest:
        LoginManager::Instance().GuestLogin();
        break;
    case ELoginType::Google:
        LoginManager::Instance().SocialLogin(ELoginType::Google, nullptr);
        break;
    case ELoginType::Apple:
        LoginManager::Instance().SocialLogin(ELoginType::Apple, nullptr);
        break;
    default:
        break;
    }
}

void SceneStart::GetUserInfo() {
    const Engine::ComponentRef<SceneStart> self(this);
    Web::UserDataLoad::GetUserInfo(
        [self] {
            if (SceneStart* start = self.Get()) start->StartRoutine(start->CoChangeScene());
        },
        [self] {
            if (self.Get() == nullptr) return;
            LoginManager::Instance().IsCompleteLogin.SetValue(false);
            Engine::Views().Show(kLoginMenu, kSceneName, /*addToNavigationHistory=*/false, /*instant=*/false);
        });
}

Core::Routine SceneStart::CoChangeScene() {
    // The loading scene is built during the wait rather than after it.
    if (auto* controller = Util::SceneController::SceneController::Instatnce())
        controller->PrepareSceneLoading();
    const double due = Engine::Time::Now() + kChangeSceneDelay - kFrameClockSlack;
    // Checked as a frame starts, so the loading scene comes in the frame the wait ends.
    bool switched = false;
    const auto step = AtEachFrameStart([due, &switched] {
        if (Engine::Time::Now() < due) return false;
        auto& scenes = Engine::Application::Current().Scenes();
        const std::string active =
            scenes.ActiveScene() != nullptr ? scenes.ActiveScene()->Name() : std::string();
        if (auto* controller = Util::SceneController::SceneController::Instatnce())
            controller->SceneLoad(active, kMainScene);
        switched = true;
        return true;
    });
    auto done = [&switched] { return switched; };
    co_await Core::Until(done);
}

} // namespace Varnel
