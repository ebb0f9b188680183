/*
 * Answers questions about owned items and stages by scanning the maps on each call, and passes
 * requests for the screens to whichever shell GameShell::Get returns at that moment. That result
 * is never null, so the calls go unchecked, and before a shell is registered they do nothing. The
 * constructor ties OnSceneLoaded to the engine's notice, which is how the hero record reaches the
 * battle unit.
 */
#include "game/state/GameDocument.h"

#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/state/IGameShell.h"
#include "tables/TableManager.h"

namespace Varnel {

namespace {

constexpr const char* kSceneMain = "SceneMain";
constexpr const char* kLoadingElement = "Loading";
constexpr const char* kToastElement = "Toast";
constexpr const char* kToastSound = "Toast";
constexpr std::size_t kRankListRoom = 10;

} // namespace

GameDocument::GameDocument() {
    rankList.reserve(kRankListRoom);
    UserSkills.Add(1, false);
    UserSkills.Add(2, false);
    UserSkills.Add(3, false);
    // The document is never destroyed, so the subscription lasts to process end.
    _sceneLoaded =
        Engine::SceneManager::OnSceneLoaded([this](const Engine::Scene& scene, Engine::ELoadSceneMode mode) {
            OnSceneLoaded(scene.Name(), mode);
        });
}

// Counted afresh on each call, so there is no total to keep in step with UserItems; null records
// are skipped.
int GameDocument::InventoryItemCount() const {
    int count = 0;
    for (const auto& entry : UserItems) {
        if (entry.value && entry.value->type == EItemType::Item) ++count;
    }
    return count;
}

std::shared_ptr<ItemTable::Data> GameDocument::GetHero() const {
    for (const auto& entry : UserItems) {
        if (entry.value && entry.value->key == kHeroItemKey) return entry.value;
    }
    return nullptr;
}

std::vector<std::shared_ptr<const StageTable::Data>> GameDocument::GetStageInfo(EStage stage) const {
    std::vector<std::shared_ptr<const StageTable::Data>> rows;
    const auto& table = TableManager::Instance().StageTable;
    if (!table) return rows;
    for (const auto& [key, row] : *table) {
        // The stage column starts at 0, so Stage3 picks the rows holding 2. The rows are shared
        // with the table, not copied.
        if (row && row->stage == static_cast<int>(stage)) rows.push_back(row);
    }
    return rows;
}

void GameDocument::ShowLoadingImage() {
    GameShell::Get()->ShowElement(kLoadingElement, kSceneMain, /*addToHistory=*/false, /*instant=*/false);
}

void GameDocument::HideLoadingImage() {
    GameShell::Get()->HideElement(kLoadingElement, kSceneMain, /*addToHistory=*/false, /*instant=*/false);
}

void GameDocument::SetToastMessage(const std::string& msg) {
    // One pointer serves all three calls, so text, display and sound go to the same shell. The
    // text is set first so that the toast does not open with the previous message.
    const auto shell = GameShell::Get();
    shell->SetToastText(msg);
    shell->ShowElement(kToastElement, kSceneMain, /*addToHistory=*/false, /*instant=*/false);
    shell->PlaySound(kToastSound, 1.0f);
}

void GameDocument::SetTutorialState(ETutorial eTutorial) {
    GameShell::Get()->SetTutorialState(eTutorial);
}

void GameDocument::OnSceneLoaded(const std::string& scene, Engine::ELoadSceneMode mode) {
    if (mode == Engine::ELoadSceneMode::Additive || scene != kSceneMain) return;
    // Without a hero there is no record to fight with; the unit keeps what it has.
    if (const auto hero = GetHero()) GameShell::Get()->SetPlayerUnitData(hero);
}

} // namespace Varnel
