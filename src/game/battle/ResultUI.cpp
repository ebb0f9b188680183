#include "game/battle/ResultUI.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/loop/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/IResultAds.h"
#include "game/battle/ParticleController.h"
#include "game/battle/RestulItemPrefab.h"
#include "game/battle/UnitController.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <string>

namespace Varnel {

namespace {

constexpr float kEntryStep = 190.0f;
constexpr float kWinnerScale = 150.0f;

// The translation used as a format with one argument {0}.
std::string FormatOne(std::string format, const std::string& value) {
    const std::string marker = "{0}";
    for (auto at = format.find(marker); at != std::string::npos; at = format.find(marker, at + value.size()))
        format.replace(at, marker.size(), value);
    return format;
}

} // namespace

UnitController* FindPlayerUnit() {
    auto* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::Node* node = app->FindWithTag("Player", Engine::EFind::IncludeInactive);
    return node != nullptr ? node->GetComponent<UnitController>() : nullptr;
}

IResultAds* FindResultAds() {
    auto* app = Engine::Application::TryCurrent();
    if (app == nullptr) return nullptr;
    Engine::Node* node = app->FindByName("RewardAds", Engine::EFind::IncludeInactive);
    if (node == nullptr) return nullptr;
    for (auto* component : node->GetComponents<Engine::Component>()) {
        if (auto* ads = dynamic_cast<IResultAds*>(component)) return ads;
    }
    return nullptr;
}

void CloseResult(UnitController* player) {
    if (player != nullptr && player->CurrentAnimationName() == "Death") player->PlayAnimation("Idle", true);
    Engine::Views().BackButtonEvent();
}

long long ResultUI::GoldAmount(int atk, int hp) {
    return std::max<long long>(800, 200LL * std::max(atk, hp));
}

void ResultUI::Init() {
    if (_initialised) return;
    _initialised = true;
    rewardAds = FindResultAds();
    player = FindPlayerUnit();
    if (closeBtn != nullptr) Subscriptions().Add(closeBtn->OnClick([this] { CloseResult(player.Get()); }));
    // Every advertisement call checks the driver is there: the scene may have none.
    if (goldads != nullptr) {
        Subscriptions().Add(goldads->OnClick([this] {
            if (rewardAds != nullptr) rewardAds->Show(IResultAds::kGetGold, [] {});
        }));
    }
    if (atkads != nullptr) {
        Subscriptions().Add(atkads->OnClick([this] {
            if (rewardAds != nullptr) rewardAds->Show(IResultAds::kATK, [] {});
        }));
    }
    if (hpads != nullptr) {
        Subscriptions().Add(hpads->OnClick([this] {
            if (rewardAds != nullptr) rewardAds->Show(IResultAds::kHP, [] {});
        }));
    }
    Subscriptions().Add(GameDocument::Instance().StagePlayCount.Subscribe([this](const int& count) {
        if (count == 5 && DataManager::Instance().USER.admove.Value() == 0 && rewardAds != nullptr) {
            rewardAds->ShowInterstitialAds();
        }
    }));
}

void ResultUI::ClearItemData() {
    for (auto* entry : _entries)
        entry->GetNode().Destroy();
    _entries.clear();
}

void ResultUI::AddItemData(const std::shared_ptr<ItemTable::Data>& item) {
    if (scrollView == nullptr) return;
    RestulItemPrefab& entry = RestulItemPrefab::Build(*scrollView);
    const float index = static_cast<float>(_entries.size());
    entry.GetNode().Place(Engine::Vec2{0.0f, 0.5f}, Engine::Vec2{0.0f, 0.5f}, Engine::Vec2{170.0f, 200.0f},
                          Engine::Vec2{20.0f + index * kEntryStep, 0.0f});
    entry.Init();
    entry.SetData(item);
    _entries.push_back(&entry);
}

void ResultUI::AfterShow() {
    ClearItemData();
    for (const auto& entry : GameDocument::Instance().GetItems)
        AddItemData(entry.value);

    const auto& user = DataManager::Instance().USER;
    if (goldadsText != nullptr) {
        goldadsText->SetText(FormatOne(Utilize::Instance().GetLocalization("GetGold"),
                                       std::to_string(GoldAmount(user.atk.Value(), user.hp.Value()))));
    }
    if (!player) player = FindPlayerUnit();
    const UnitController* hero = player.Get();
    if (hero == nullptr || hero->hp <= 0) {
        if (_mainText != nullptr) _mainText->SetText("FAIL");
        return;
    }
    if (_mainText != nullptr) _mainText->SetText("SUCCESS");
    auto effect = BattleAssets::Effect("Winner_Effect");
    if (!effect) return;
    Engine::Node& node = GetNode().CreateChild("Winner_Effect", Engine::ETransformKind::Point);
    node.SetLocalScale(Engine::Vec2{kWinnerScale, kWinnerScale});
    auto& particles = node.AddComponent<Engine::ParticleSystem>();
    std::vector<Engine::Sprite> sprites;
    if (auto star = BattleAssets::ParticleSprite("star")) sprites.push_back(*star);
    particles.SetEffect(effect, sprites);
    particles.Play();
    node.AddComponent<ParticleController>();
    winnerEffect = &node;
}

} // namespace Varnel
