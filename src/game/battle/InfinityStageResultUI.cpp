/*
 * Fills in the result screen of a finished infinity run. Init looks up the hero and connects the
 * close button, while AfterShow rewrites both texts on each showing from the floor handed in and
 * the rank held in the player record.
 */
#include "game/battle/InfinityStageResultUI.h"

#include "engine/loop/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/ResultUI.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/util/Utilize.h"

#include <string>

namespace Varnel {

InfinityStageResultUI* InfinityStageResultUI::Find() {
    auto* app = Engine::Application::TryCurrent();
    return app != nullptr ? app->FindComponentOfType<InfinityStageResultUI>(Engine::EFind::IncludeInactive)
                          : nullptr;
}

void InfinityStageResultUI::Init() {
    UIBase::Init();
    // The base set-up repeats on each call, but a second click handler would close twice for one
    // press.
    if (_initialised) return;
    _initialised = true;
    player = FindPlayerUnit();
    if (closeBtn != nullptr) Subscriptions().Add(closeBtn->OnClick([this] { CloseResult(player.Get()); }));
}

void InfinityStageResultUI::AfterShow() {
    if (mainText != nullptr) mainText->SetText("FLOOR\n" + std::to_string(floor));
    if (rankText != nullptr) {
        const int rank = DataManager::Instance().USER.rank.Value();
        std::string text;
        if (rank > 0) {
            text = Utilize::Instance().GetLocalization("Battle_Rank");
            // Rank 7 turns "Rank {0}" into "Rank 7"; a translation without the marker is shown
            // unchanged.
            const auto at = text.find("{0}");
            if (at != std::string::npos) text.replace(at, 3, std::to_string(rank));
        }
        rankText->SetText(text);
    }
}

} // namespace Varnel
