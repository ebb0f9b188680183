#include "game/battle/InfinityController.h"

#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BattleTurns.h"
#include "game/battle/InfinityStageResultUI.h"
#include "game/battle/UnitController.h"
#include "game/net/ClearInfinityStage.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "game/state/ItemTableGameRules.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <cmath>
#include <limits>
#include <string>

namespace Varnel {

namespace {

constexpr int kFirstDraw = 1;
constexpr int kLastDraw = 20;
constexpr float kCaptionFadeSeconds = 3.0f;

// Float to int that saturates, NaN giving 0.
int SaturatingInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The first Unit row of the item table whose tablekey is `tablekey`, with a unit row of its own.
std::shared_ptr<const ItemTable::Data> MonsterOfDraw(int tablekey) {
    const auto& tables = TableManager::Instance();
    if (!tables.ItemTable || !tables.UnitTable) return nullptr;
    for (const auto& entry : *tables.ItemTable) {
        const auto& row = entry.second;
        if (row->type == EItemType::Unit && row->tablekey == tablekey) {
            return tables.UnitTable->Contains(tablekey) ? row : nullptr;
        }
    }
    return nullptr;
}

} // namespace

int InfinityController::MonsterHP(int floor) {
    // Each step rounded to a float as single precision does; the double products of these floats are
    // exact, so only the casts round, whatever the compiler fuses.
    const float product = static_cast<float>(static_cast<double>(static_cast<float>(floor)) * 1.4f);
    const float shifted = static_cast<float>(static_cast<double>(product) - 0.5);
    return SaturatingInt(std::nearbyint(shifted));
}

int InfinityController::MonsterATK(int floor) {
    // The float nearest the exact power; single-precision pow can miss it by a hair on large floors.
    const auto power = static_cast<float>(std::pow(static_cast<double>(static_cast<float>(floor)), 1.2f));
    return SaturatingInt(std::floor(power));
}

void InfinityController::Start() {
    if (auto* enemy = _enemyChar.Get()) enemy->SetVisible(false);
}

int InfinityController::Draw(int min, int max) {
    return random ? random(min, max) : Utilize::Instance().GetRandomNumberFromInt(min, max);
}

bool InfinityController::BattleStart() {
    GameDocument::Instance().GetItems.Clear();
    if (_coMain || _reportPending || !_playerChar || !_enemyChar) return false;
    _ending = false;
    const auto id = StartRoutine(CoRun());
    if (id.value == 0) return false;
    _coMain = id;
    return true;
}

void InfinityController::EndStage() {
    if (!_coMain || _ending) return;
    _ending = true;
    // Every routine of the run goes at once: the floors and the attack turn under way. Moves and
    // animations already started still finish on the units.
    StopAllRoutines();
    StartRoutine(CoEndStage());
}

Core::Routine InfinityController::CoRun() {
    co_await Core::Run(CoBeginStage());
    co_await Core::Run(CoFloor());
    co_await Core::Run(CoEndStage());
}

Core::Routine InfinityController::CoBeginStage() {
    co_await Core::NextFrame();
    GameDocument::Instance().IsBattle.SetValue(true);
    StopAllSounds();
    GameShell::PlaySound("BattleBack");
    // A stored floor out of range would make the monsters' numbers meaningless.
    floor = std::clamp(DataManager::Instance().USER.infinitystage.Value(), 0,
                       std::numeric_limits<int>::max() - 1);
}

Core::Routine InfinityController::CoFloor() {
    while (true) {
        co_await Core::Run(CoBeginFloor());
        if (!enemyData) co_return; // no monster for the draw: the run ends on this floor
        co_await Core::Run(CoBattle());
        co_await Core::Run(CoEndFloor());
        if (_playerChar->hp <= 0) co_return;
    }
}

Core::Routine InfinityController::CoBeginFloor() {
    co_await Core::NextFrame();
    if (auto* caption = floorText.Get()) {
        Tweens().Kill(_captionFade);
        caption->SetColor(Engine::Color::White());
        caption->SetAlpha(1.0f);
        caption->SetText("Floor " + std::to_string(floor));
        _captionFade = Tweens().Fade(*caption, 0.0f, kCaptionFadeSeconds);
    }
    UnitController& hero = *_playerChar.Get();
    UnitController& enemy = *_enemyChar.Get();
    const auto owned = GameDocument::Instance().GetHero();
    hero.SetHP(owned ? GetPlayerHP(*owned) : 1);
    int r = Draw(kFirstDraw, kLastDraw + 1);
    while (r == kHeroItemKey)
        r = Draw(kFirstDraw, kLastDraw + 1);
    enemyData = MonsterOfDraw(r);
    if (!enemyData) co_return;
    enemy.unitData.SetValue(std::const_pointer_cast<ItemTable::Data>(enemyData));
    enemy.SetHP(MonsterHP(floor));
    enemy.SetVisible(true);
}

Core::Routine InfinityController::CoBattle() {
    return Varnel::CoBattle(
        _playerChar.Get(), _enemyChar.Get(), [this] { return enemyATK(); }, kTowerTurns);
}

Core::Routine InfinityController::CoEndFloor() {
    floor = FloorAfterFight(floor, *_playerChar.Get(), *_enemyChar.Get(), kTowerTurns);
    co_await Core::Seconds(kFloorEndSeconds);
}

Core::Routine InfinityController::CoEndStage() {
    co_await Core::NextFrame();
    _ending = false;
    LeaveBattle(_coMain, _enemyChar.Get());
    SendReport();
}

void InfinityController::SendReport() {
    _reportPending = true;
    const int sent = floor;
    Engine::ComponentRef<InfinityController> self(this);
    Web::ClearInfinityStage::SendPacket(
        sent,
        [self, sent] {
            if (self) self->_reportPending = false;
            StopAllSounds();
            GameShell::PlaySound("NormalBack");
            InfinityStageResultUI* result = self ? self->resultUI.Get() : nullptr;
            if (result == nullptr) result = InfinityStageResultUI::Find();
            if (result != nullptr) result->floor = sent;
            GameShell::Get()->ShowElement("InfinityResult", "SceneMain", true, false);
        },
        [self] {
            if (self) self->_reportPending = false;
            StopAllSounds();
            GameShell::PlaySound("NormalBack");
        });
}

} // namespace Varnel
