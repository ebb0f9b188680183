/*
 * Runs the main screen: tab panels, currency labels, buff countdowns, the margin above the ad
 * banner and the rising damage numbers. Init finds the ad and infinity drivers, sets the starting
 * visibility and subscribes to the user record and to IsBattle; from then on the display follows
 * those values. OnBattle switches the open tabs off when a fight begins, and OnTab refuses the two
 * battle tabs while it lasts. A nonzero buff end time starts its own countdown routine, which
 * stops once the stored time is no longer the one it was given.
 */
#include "game/ui/MainUI.h"

#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ViewManager.h"
#include "game/ads/RewardAds.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "game/ui/MainSceneLinks.h"
#include "game/util/ExtensionMethods.h"
#include "game/util/TimeZoneUtility.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string>

namespace Varnel {

namespace {

constexpr const char* kHeroInfo = "HeroInfo";
constexpr float kTabBarHeight = 120.0f;

// The offsets of a rect node, in the form the rectangle setters take.
struct NodeOffsets {
    explicit NodeOffsets(Engine::Node& node) : _node(node) {
        const auto min = node.OffsetMin();
        const auto max = node.OffsetMax();
        offsetMin = {min.x, min.y};
        offsetMax = {max.x, max.y};
    }
    // The edited offsets reach the node only here, so an instance must go out of scope before the
    // node shows the change.
    ~NodeOffsets() {
        _node.SetOffsetMin({offsetMin.x, offsetMin.y});
        _node.SetOffsetMax({offsetMax.x, offsetMax.y});
    }
    // Not copyable, since each copy would write its own offsets to the node again when destroyed.
    NodeOffsets(const NodeOffsets&) = delete;
    NodeOffsets& operator=(const NodeOffsets&) = delete;

    RectOffsets::Offset offsetMin;
    RectOffsets::Offset offsetMax;

private:
    Engine::Node& _node;
};

void PlayPage() {
    GameShell::Get()->PlaySound("Page", 1.0f);
}

void SetActive(Engine::Node* node, bool active) {
    if (node != nullptr) node->SetActive(active);
}

} // namespace

std::string MainUI::FormatRemaining(float remainingSeconds) {
    // Rounds down to whole seconds: 125.9 becomes 125 and prints 02:05. There is no hour field,
    // and two digits are only a minimum, so 6000 seconds print 100:00.
    const auto whole = static_cast<long long>(std::floor(remainingSeconds));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

void MainUI::Init() {
    UIBase::Init();
    auto& subs = Subscriptions();
    if (infinityStageStopBtn != nullptr) infinityStageStopBtn->GetNode().SetActive(false);

    rewardAds = RewardAds::Find();
    infinityController = MainSceneLinks::FindInfinityController();
    // Needs rewardAds from the lookup above; with a null pointer it returns without placing
    // anything or listening for the banner.
    PlacePanelsAboveBanner();
    if (dmgText != nullptr) dmgText->GetNode().SetActive(false);
    SetActive(idleBackdrop, !GameDocument::Instance().IsBattle.Value());

    auto& user = DataManager::Instance().USER;
    SetActive(atkTimerObj, user.atktime.Value() != 0);
    SetActive(hpTimerObj, user.hptime.Value() != 0);

    for (int i = 0; i < kTabCount; ++i) {
        if (toggles[i] == nullptr) continue;
        const auto tab = static_cast<ETab>(i);
        subs += toggles[i]->OnValueChanged([this, tab](const bool& on) { OnTab(tab, on); });
    }
    // The current value is skipped because the backdrop was already set from it; OnBattle would
    // otherwise also show or hide the hero view during setup.
    subs += GameDocument::Instance().IsBattle.SubscribeSkipCurrent([this](const bool& b) { OnBattle(b); });

    subs += user.gold.Subscribe([this](const std::int64_t& v) {
        if (_goldText != nullptr) _goldText->SetText(std::to_string(v));
    });
    subs += user.diamond.Subscribe([this](const int& v) {
        if (_diamondText != nullptr) _diamondText->SetText(std::to_string(v));
    });
    subs += user.infinityticket.Subscribe([this](const int& v) {
        if (_ticketText != nullptr) _ticketText->SetText(std::to_string(v));
    });
    // Subscribe reports the current value too, so a buff still running when the screen is set up
    // gets its countdown at once.
    subs += user.atktime.Subscribe([this](const std::int64_t& t) { OnBuff(EStat::ATK, t); });
    subs += user.hptime.Subscribe([this](const std::int64_t& t) { OnBuff(EStat::HP, t); });

    if (infinityStageStopBtn != nullptr) {
        subs += infinityStageStopBtn->OnClick([this] {
            if (infinityController != nullptr) infinityController->EndStage();
        });
    }
    const float width = GetNode().RectSize().x;
    if (tabObj != nullptr) {
        // For a width of 1080 a cell is 180 wide; five take 900, and the remaining 180 is split
        // into 90 on each side, which is width / 12.
        tabObj->SetCellSize({width / 6.0f, kTabBarHeight});
        // The five cells sit in the middle of the bar.
        tabObj->SetPadding(width / 12.0f, 0.0f);
    }
    // The panels' cards reach the edges of screens wider than the layout.
    const float beyond = std::max(0.0f, (width - Engine::kReferenceSize.x) / 2);
    for (Engine::Node* panel : toggleObj) {
        if (Engine::Node* backdrop = panel != nullptr ? panel->Find("Backdrop") : nullptr) {
            // With beyond = 40, the left offset becomes -40 and the right one 40, so the card
            // grows by 80 in total; on a screen no wider than the layout both are 0.
            backdrop->SetOffsetMin({-beyond, 0});
            backdrop->SetOffsetMax({beyond, 0});
        }
    }
}

void MainUI::PlacePanelsAboveBanner() {
    if (rewardAds == nullptr || background == nullptr || !rewardAds->bannerView) return;
    // The card's offsets are read once, before the first move, because place runs again on each
    // banner load. Adding the banner height to the live offsets would push the card higher every
    // time. With a bottom of 100, a height of 300 and a banner of 50, the card spans 150 to 450
    // however often place runs.
    const float cardBottom = heroCard != nullptr ? heroCard->OffsetMin().y : 0.0f;
    const float cardHeight = heroCard != nullptr ? heroCard->OffsetMax().y - cardBottom : 0.0f;
    const auto place = [this, cardBottom, cardHeight] {
        if (rewardAds == nullptr || !rewardAds->bannerView || background == nullptr) return;
        const float banner = rewardAds->BannerHeight();
        NodeOffsets rect(*background);
        ExtensionMethods::SetBottom(rect, banner);
        if (heroCard != nullptr) {
            heroCard->SetOffsetMin({heroCard->OffsetMin().x, cardBottom + banner});
            heroCard->SetOffsetMax({heroCard->OffsetMax().x, cardBottom + banner + cardHeight});
        }
    };
    place();
    // The banner usually arrives after the screens are set up; its height is known only then.
    Subscriptions() += rewardAds->bannerView->OnAdLoaded.Connect(place);
}

void MainUI::OnTab(ETab tab, bool on) {
    const int index = static_cast<int>(tab);
    const bool battleTab = tab == ETab::Stage || tab == ETab::InfinityStage;
    // Only switching on is refused. Switching off must pass, because OnBattle turns the open tabs
    // off while IsBattle is already true.
    if (battleTab && on && GameDocument::Instance().IsBattle.Value()) {
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(
            Utilize::Instance().GetLocalization("Battle_Tab_Ignore"), [] {});
        toggles[index]->SetIsOn(false);
        return;
    }
    PlayPage();
    SetActive(toggleObj[index], on);
    if (tab == ETab::Stage) GameDocument::Instance().SetTutorialState(ETutorial::ClickStage);
    if (tab == ETab::Item) GameDocument::Instance().SetTutorialState(ETutorial::ClickInventory);
}

void MainUI::OnBattle(bool battle) {
    SetActive(idleBackdrop, !battle);
    if (battle) {
        for (auto* toggle : toggles) {
            if (toggle != nullptr && toggle->IsOn()) toggle->SetIsOn(false);
        }
        Engine::Views().Hide(kHeroInfo, kCategory);
    } else {
        Engine::Views().Show(kHeroInfo, kCategory);
    }
    if (infinityStageStopBtn != nullptr) {
        // Asked again at each change, so the stop button appears for an infinity run and stays
        // hidden during a stage battle.
        const bool running = infinityController != nullptr && infinityController->IsInfinityBattle();
        infinityStageStopBtn->GetNode().SetActive(running);
    }
}

void MainUI::OnBuff(EStat stat, std::int64_t endMillis) {
    // A zero end time only hides the timer. It is also what CoTimer stores when the countdown runs
    // out, so expiry takes the same path as any other change.
    SetActive(stat == EStat::ATK ? atkTimerObj : hpTimerObj, endMillis != 0);
    if (endMillis != 0) StartRoutine(CoTimer(stat, endMillis));
}

Core::Routine MainUI::CoTimer(EStat stat, std::int64_t endMillis) {
    auto& user = DataManager::Instance().USER;
    auto& value = stat == EStat::ATK ? user.atktime : user.hptime;
    Engine::Text* text = stat == EStat::ATK ? atkTimer : hpTimer;
    const auto end = TimeZoneUtility::ConvertFromUnixMilliTimestamp(endMillis);
    while (true) {
        // A renewed buff has its own countdown; this one must neither end it nor overwrite its text.
        if (value.Value() != endMillis) co_return;
        const float remaining = TimeZoneUtility::GetDiffTimeSecondFromNow(end);
        // Stops below one second, so 00:00 is never displayed: 1.4 shows 00:01, and a second later
        // about 0.4 ends the buff. Storing 0 notifies OnBuff, which hides the timer.
        if (remaining < 1.0f) {
            value.SetValue(0);
            co_return;
        }
        if (text != nullptr) text->SetText(FormatRemaining(remaining));
        co_await Core::Seconds(1.0);
    }
}

Engine::Vec2 MainUI::WorldToCanvas(Engine::Vec2 world) const {
    Engine::Camera* camera = Engine::Camera::Main();
    auto* canvas = GetNode().GetComponentInParent<Engine::Canvas>();
    // Without a camera or canvas the point comes back unconverted, so callers still get a usable
    // position value.
    if (camera == nullptr || canvas == nullptr) return world;
    return canvas->ScreenToWorldPoint(camera->WorldToScreenPoint(world));
}

void MainUI::SetDmgText(Engine::Vec2 pos, int dmg) {
    if (dmgText == nullptr) return;
    Engine::Node& node = dmgText->GetNode();
    node.SetActive(true);
    // The number starts 0.5 above the given point and rises to 1.8 above it, 1.3 world units in
    // one second; both ends are converted from world to canvas space.
    node.SetWorldPosition(WorldToCanvas({pos.x, pos.y + 0.5f}));
    // A new blow's number replaces the one still rising.
    Tweens().Kill(_dmgTween);
    // The tween's end callback runs later, so it holds a NodeRef and tests it in case the node is
    // gone by then.
    Engine::NodeRef ref(&node);
    _dmgTween = Tweens().MoveTo(node, WorldToCanvas({pos.x, pos.y + 1.8f}), 1.0f, [ref] {
        if (ref) ref->SetActive(false);
    });
    dmgText->SetText(std::to_string(dmg));
}

} // namespace Varnel
