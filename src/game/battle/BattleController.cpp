/*
 * Runs a stage as a chain of coroutines. BattleStart() checks the tables, then resets the run's
 * state and starts CoStage(), which plays the opening, the floor loop and the ending in turn. The
 * floor loop sets up a monster, hands the turns to the fight shared with the tower, and lets
 * FloorAfterFight() decide the next floor. The steps pass nothing to each other directly: floor,
 * floorData, eMode and the two units' hit points carry the state, so their order matters.
 */
#include "game/battle/BattleController.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Tween.h"
#include "engine/render/Camera.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/BattleTurns.h"
#include "game/battle/BonusItem.h"
#include "game/battle/ParticleController.h"
#include "game/battle/UnitController.h"
#include "game/net/ClearStage.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "game/state/ItemTableGameRules.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <string>

namespace Varnel {

namespace {

constexpr int kFloorsPerStage = 10;
// Floors 5 and 10 of the ten are boss floors.
constexpr int kBossEvery = 5;
constexpr double kBossSeconds = 1.0;
constexpr float kCaptionFadeSeconds = 3.0f;
constexpr float kBonusDriftSeconds = 5.0f;
// Both points are in battle world units; BonusItem::Drift() converts them to canvas positions.
constexpr Engine::Vec2 kBonusFrom{4.0f, 5.0f};
constexpr Engine::Vec2 kBonusTo{-4.0f, 3.0f};

// Looks the unit up by its tablekey, not its key. A unit table that is not loaded counts as a
// missing row, so BattleStart() refuses instead of failing in the middle of a run.
bool HasUnitRow(const ItemTable::Data& unit) {
    const auto& units = TableManager::Instance().UnitTable;
    return units && units->Contains(unit.tablekey);
}

} // namespace

// The stored mode is capped by the mode reached: 3 stored with 2 reached gives 2. The mode reached
// is itself held to at least 1, because std::clamp needs an upper bound no lower than its lower
// one. Without preferences the mode is 1.
EMode BattleController::StoredMode() {
    int mode = 1;
    if (auto* prefs = Engine::PlayerPrefs::Current()) mode = prefs->GetInt("mode", 1);
    // A mode of 0 would give the monsters no hit points, one not yet open would be refused by the backend.
    const int reached = std::clamp(DataManager::Instance().USER.mode.Value(), 1, 3);
    return static_cast<EMode>(std::clamp(mode, 1, reached));
}

void BattleController::Start() {
    if (auto* enemy = _enemyChar.Get()) enemy->SetVisible(false);
}

int BattleController::Draw(int min, int max) {
    return random ? random(min, max) : Utilize::Instance().GetRandomNumberFromInt(min, max);
}

// The table has five stage groups, shared by all modes, so the group is the stage number wrapped
// into 0 to 4. Stage 2 in mode 3 gives 2 + 15 - 5 = 12, hence group 2. The added 5 and second
// remainder keep a negative index in range: -1 in mode 1 gives 4. StageGroup() must agree with
// this, as CoBeginFloor() reads its rows through it.
bool BattleController::BattleStart(int stageIndex) {
    const EMode mode = StoredMode();
    const int group = ((stageIndex + 5 * static_cast<int>(mode) - 5) % 5 + 5) % 5;
    const auto& tables = TableManager::Instance();
    const auto hero = GameDocument::Instance().GetHero();
    if (!tables.StageTable || !tables.ItemTable || !hero || !_playerChar || !_enemyChar) return false;

    // Every floor row, its monster and the monster's unit row must be there before anything changes.
    std::vector<std::shared_ptr<const ItemTable::Data>> monsters;
    for (const auto& entry : *tables.StageTable) {
        if (entry.second->stage != group) continue;
        const auto* monster = tables.ItemTable->Find(entry.second->monster);
        if (monster == nullptr || !HasUnitRow(**monster)) return false;
        monsters.push_back(*monster);
    }
    // CoBeginFloor() indexes this list by floor - 1, so fewer than ten entries would run past its
    // end. The loop below also checks each floor's key, since ten rows alone could include a
    // duplicate floor and lack another.
    if (monsters.size() < kFloorsPerStage) return false;
    for (int f = 1; f <= kFloorsPerStage; ++f) {
        if (!tables.StageTable->Contains(StageTable::FloorKey(group, f))) return false;
    }
    if (!HasUnitRow(*hero)) return false;

    auto& document = GameDocument::Instance();
    document.GetItems.Clear();
    eMode = mode;
    stage = stageIndex;
    floor = 1;
    bonusItemObj = {};
    bonusItemMade = false;
    document.IsBattle.SetValue(true);
    enemyunits = std::move(monsters);
    // Set once per run and not between floors, so damage taken on one floor carries over to the
    // next.
    _playerChar->SetHP(GetPlayerHP(*hero));
    if (auto* background = backgroundController.Get()) background->SetBackground(stage);
    // A held _coMain means a run is in progress, so no second routine is started beside it.
    // LeaveBattle() clears it at the end, and an id of 0 is not kept, which leaves the next start
    // free to try.
    if (!_coMain) {
        const auto id = StartRoutine(CoStage());
        if (id.value != 0) _coMain = id;
    }
    return true;
}

Core::Routine BattleController::CoStage() {
    co_await Core::Run(CoBeginStage());
    co_await Core::Run(CoFloor());
    co_await Core::Run(CoEndStage());
}

Core::Routine BattleController::CoBeginStage() {
    co_await Core::NextFrame();
    StopAllSounds();
    GameShell::PlaySound("BattleBack");
}

// Ends once floor passes 10 or the hero is down. A lost fight leaves floor unchanged, which is
// what lets CoEndStage() count cleared floors as floor - 1.
Core::Routine BattleController::CoFloor() {
    while (true) {
        co_await Core::Run(CoBeginFloor());
        co_await Core::Run(CoBattle());
        co_await Core::Run(CoEndFloor());
        if (floor > kFloorsPerStage || _playerChar->hp <= 0) co_return;
    }
}

Core::Routine BattleController::CoBeginFloor() {
    co_await Core::NextFrame();
    if (auto* caption = floorText.Get()) {
        // A fight can end before the three-second fade does; the old tween would then go on
        // dimming the new caption.
        Tweens().Kill(_captionFade);
        caption->SetColor(Engine::Color::White());
        caption->SetAlpha(1.0f);
        caption->SetText("Floor " + std::to_string(floor) + " / " + std::to_string(enemyunits.size()));
        _captionFade = Tweens().Fade(*caption, 0.0f, kCaptionFadeSeconds);
    }
    const int group = StageGroup();
    floorData = TableManager::Instance().StageTable->Get(floor + 10 * group);
    UnitController& enemy = *_enemyChar.Get();
    // Hit points grow with the mode: a row of 100 gives 300 in mode 3. With no row they are 0, and
    // under kStageTurns such a fight ends without a blow.
    enemy.SetHP(floorData ? floorData->hp * static_cast<int>(eMode) : 0);
    if (floor % kBossEvery == 0) {
        enemy.SetVisible(false);
        if (auto effect = BattleAssets::Effect("ShowBoss")) {
            Engine::Node& show = enemy.GetNode().CreateChild("ShowBoss");
            auto& particles = show.AddComponent<Engine::ParticleSystem>();
            particles.SetEffect(effect, BattleAssets::EffectSprites(*effect));
            particles.SetSortingOrder(20);
            particles.Play();
            show.AddComponent<ParticleController>();
        }
        // Only boss floors wait here, with the monster hidden until the effect has had its second.
        co_await Core::Seconds(kBossSeconds);
    }
    enemy.SetVisible(true);
    // The cast only fits the property's type; the record is still the table's shared row, so it
    // must not be modified through unitData.
    enemy.unitData.SetValue(std::const_pointer_cast<ItemTable::Data>(
        enemyunits[static_cast<std::size_t>(std::max(0, floor - 1))]));
    RollBonusItem();
}

// The upper bounds are exclusive: the first draw hits one time in five, and the second picks 1, 2
// or 3 with equal chance. At most one item is made per run. Without a canvas the flag stays unset,
// so a later floor can still make one.
void BattleController::RollBonusItem() {
    if (Draw(0, 5) != 1) return;
    const int pick = Draw(1, 4);
    const int key = pick == 1 ? kGoldItemKey : pick == 2 ? kDiamondItemKey : kTicketItemKey;
    const auto row = TableManager::Instance().ItemTable->Get(key);
    if (bonusItemMade || !row) return;
    Engine::Node* parent = masterCanvas.Get();
    if (parent == nullptr) return;
    bonusItemMade = true;
    Engine::Node& item = BonusItem::Create(*parent);
    bonusItemObj = &item;
    auto* bonus = item.GetComponent<BonusItem>();
    // Set after Create() because the item's subscription skips the value present when it
    // subscribes; a record set earlier would choose neither its type nor its picture.
    bonus->BonusItemInfo.SetValue(std::const_pointer_cast<ItemTable::Data>(row));
    bonus->Drift(kBonusFrom, kBonusTo, kBonusDriftSeconds);
}

Core::Routine BattleController::CoBattle() {
    // The qualified name reaches the shared fight, which this method's own name would otherwise
    // hide. The lambda is called at each monster turn and yields 0 without a floor row.
    return Varnel::CoBattle(
        _playerChar.Get(), _enemyChar.Get(),
        [this] { return (floorData ? floorData->atk : 0) * static_cast<int>(eMode); }, kStageTurns);
}

Core::Routine BattleController::CoEndFloor() {
    floor = FloorAfterFight(floor, *_playerChar.Get(), *_enemyChar.Get(), kStageTurns);
    co_await Core::Seconds(kFloorEndSeconds);
}

Core::Routine BattleController::CoEndStage() {
    co_await Core::NextFrame();
    LeaveBattle(_coMain, _enemyChar.Get());
    auto& document = GameDocument::Instance();
    // Round in fives: the interstitial is due at five, and a fifth stage that found none ready to show
    // (so nothing reset the count) starts the next five rather than rising past five for good.
    const int played = document.StagePlayCount.Value();
    document.StagePlayCount.SetValue(played >= GameDocument::kInterstitialPlayCount ? 1 : played + 1);
    // The menu's music and look come back whatever the reply: a refused clear shows no result, and
    // must not leave the battle music and background behind.
    StopAllSounds();
    GameShell::PlaySound("NormalBack");
    if (auto* background = backgroundController.Get()) background->Hide();
    // The reply may arrive after this component is gone, so the callbacks hold a checked reference
    // instead of this. The music comes back either way; the background only if the controller
    // still exists.
    Engine::ComponentRef<BattleController> self(this);
    const auto restore = [self] {
        StopAllSounds();
        GameShell::PlaySound("NormalBack");
        if (self) {
            if (auto* background = self->backgroundController.Get()) background->Hide();
        }
    };
    // A hero who falls on floor 4 reports 3 floors cleared; a full clear leaves floor at 11 and
    // reports 10.
    Web::ClearStage::SendPacket(
        static_cast<int>(eMode), eStage(), floor - 1,
        [restore] {
            restore();
            GameShell::Get()->ShowElement("BattleResult", "SceneMain", true, false);
        },
        // The player has read why; the main screen is theirs again, and the state is reloaded.
        restore);
}

} // namespace Varnel
