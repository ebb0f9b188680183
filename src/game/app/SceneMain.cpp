/*
 * Brings the main scene to life in one pass: advertising first, then the screens, the music and
 * the tutorial. Screens are initialised before the tutorial is shown, so it never opens on screens
 * that have not been set up.
 */
#include "game/app/SceneMain.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/services/AudioManager.h"
#include "engine/ui/ViewManager.h"
#include "game/ads/RewardAds.h"
#include "game/app/GameServices.h"
#include "game/app/SoundPackLoad.h"
#include "game/screens/TutorialUI.h"
#include "game/screens/UIBase.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"

namespace Varnel {

void SceneMain::Start() {
    SceneBase::Start();
    auto& app = Engine::Application::Current();
    // Any value other than 0 skips the whole block, and rewardAds is then not assigned here.
    if (DataManager::Instance().USER.admove.Value() == 0) {
        Engine::Node* node = app.FindByName(RewardAds::kObjectName);
        rewardAds = node != nullptr ? node->GetComponent<RewardAds>() : nullptr;
        if (rewardAds != nullptr) {
            rewardAds->RequestBanner();
            rewardAds->ShowBanner();
            rewardAds->RequestInterstitial();
        }
    }
    // Inactive nodes are included in both searches, since a hidden screen also needs its Init
    // before it is first shown.
    if (Engine::Node* canvas = app.FindByName("MasterCanvas", Engine::EFind::IncludeInactive)) {
        for (UIBase* screen : canvas->GetComponentsInChildren<UIBase>(Engine::EFind::IncludeInactive))
            screen->Init();
    }
    if (auto* audio = Engine::AudioManager::Current()) {
        // Long since decoded in a normal start; a start this fast waits for it here.
        if (GameServices* services = GameServices::Current();
            services != nullptr && services->sounds != nullptr)
            services->sounds->Finish();
        audio->Play("NormalBack", 1.0f);
    }
    // LoginPrgress sets this flag from the backend's new-player mark.
    if (GameDocument::Instance().IsTutorial)
        Engine::Views().Show(TutorialUI::kElement, TutorialUI::kCategory, /*addToNavigationHistory=*/false,
                             /*instant=*/false);
}

} // namespace Varnel
