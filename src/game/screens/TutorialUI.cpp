/*
 * Runs the tutorial as a set of states: SetETutorial records the state and has Point move the
 * overlay's hole and caption to the matching target, while LateUpdate keeps the hand on whatever
 * hole is there. End points at nothing; it clears the tutorial flag and hides the overlay.
 */
#include "game/screens/TutorialUI.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/ui/CutoutOverlay.h"
#include "engine/ui/ViewManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <cmath>

namespace Varnel {

namespace {

// Standard analytics events of the tutorial.
constexpr const char* kTutorialBegin = "tutorial_begin";
constexpr const char* kTutorialComplete = "tutorial_complete";

} // namespace

void TutorialUI::Init() {
    UIBase::Init();
    // Entering None fits the hole and sends the begin event, so inventoryBtn has to be filled in
    // before Init runs; while it is null the overlay has a caption but no hole.
    SetETutorial(ETutorial::None);
}

void TutorialUI::SetETutorial(ETutorial state) {
    eTutorial = state;
    // The hand stays hidden for the drag step, and LateUpdate leaves it alone while it is
    // inactive.
    if (touchImg != nullptr) touchImg->SetActive(state != ETutorial::ClickInventory);
    switch (state) {
    case ETutorial::None:
        Point("Tutorial_Openbag", true, inventoryBtn);
        Utilize::Instance().SetAnalyticsEvent(kTutorialBegin);
        break;
    case ETutorial::ClickInventory:
        Point("Tutorial_Itemdrag", false, itemcombine);
        break;
    case ETutorial::ItemCombine:
        Point("Tutorial_Openstage", true, stageBtn);
        if (itemdragRect != nullptr) itemdragRect->SetActive(false);
        break;
    case ETutorial::ClickStage:
        Point("Tutorial_Openstage1", true, stage01Btn);
        break;
    case ETutorial::BattleStart:
        Point("Tutorial_BattleStart", false, battleStart);
        break;
    case ETutorial::End:
        GameDocument::Instance().IsTutorial = false;
        Engine::Views().Hide(kElement, kCategory, /*instant=*/false);
        Utilize::Instance().SetAnalyticsEvent(kTutorialComplete);
        break;
    }
}

void TutorialUI::Point(const char* term, bool above, Engine::Node* target) {
    _target = target;
    if (unMask == nullptr) return;
    unMask->SetCaption(Utilize::Instance().GetLocalization(term), above);
    if (target != nullptr) {
        unMask->FitHoleTo(*target);
    } else {
        unMask->ClearHole();
    }
}

void TutorialUI::LateUpdate() {
    // The hand hovers over the middle of the hole, bobbing gently.
    if (touchImg == nullptr || unMask == nullptr || !unMask->HasHole() || !touchImg->ActiveSelf()) return;
    const Engine::Rect hole = unMask->Hole();
    const float bob = 14.0f * std::sin(static_cast<float>(Engine::Time::Now()) * 5.0f);
    const Engine::Vec2 centre{hole.x + hole.width * 0.5f, hole.y + hole.height * 0.5f};
    const Engine::Vec2 world = unMask->GetNode().WorldMatrix().Apply(centre);
    // The offset is added after the matrix, so it is in world units whatever the overlay's scale:
    // a 200 by 100 hole puts the hand 50 right of the centre and between 11 and 39 along negative
    // y.
    touchImg->SetWorldPosition(world + Engine::Vec2{hole.width * 0.25f, -hole.height * 0.25f - bob});
}

} // namespace Varnel
