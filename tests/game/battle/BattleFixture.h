// A battle field on the virtual clock: the shipped tables, a hero owned by the player, the scripted
// backend delivering through the loop's dispatcher, and a shell that shows elements with the engine's
// view manager and records sounds and shows.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "engine/assets/AssetPack.h"
#include "engine/assets/AssetPackStore.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleController.h"
#include "game/battle/InfinityController.h"
#include "game/battle/InfinityStageResultUI.h"
#include "game/battle/ResultUI.h"
#include "game/battle/UnitController.h"
#include "game/battle/layout/BattleFieldLayout.h"
#include "game/net/IBackend.h"
#include "game/net/ScriptedBackend.h"
#include "game/state/IGameShell.h"
#include "support/TempFolder.h"
#include "tables/ItemTable.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Varnel::Testing {

class BattleShell final : public IGameShell {
public:
    void ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override;
    void HideElement(const std::string& name, const std::string& category, bool, bool instant) override;
    void PlaySound(const std::string& name, float) override { sounds.push_back(name); }
    void SetToastText(const std::string&) override {}
    void SetTutorialState(ETutorial) override {}
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>&) override {}

    std::vector<std::string> sounds;
    std::vector<std::string> shown;
};

// The player's levels and gear for a fight.
struct HeroSetup {
    int atkLevel = 0;
    int hpLevel = 0;
    int weaponKey = 0; // item key of an equipped weapon, 0 for none
    int weaponGrade = 0;
    int armorKey = 0;
    int armorGrade = 0;
};

class BattleTest : public ::testing::Test {
protected:
    BattleTest();
    ~BattleTest() override;

    // Resets the game state, gives the player a hero dressed as `setup` and builds the field.
    void Build(const HeroSetup& setup = {}, const BattleFieldLayout::Options& options = {});
    // Builds the field over the game state as it stands.
    void BuildField(const BattleFieldLayout::Options& options = {});
    static void ResetState();
    static void Equip(const HeroSetup& setup);

    // Runs frames until `done` (checked after each frame); false after `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 20000);
    // Runs until the backend has a request waiting (the loop's report).
    bool RunUntilReport(int maxFrames = 20000);
    std::vector<Web::LogEventRequest> Events(const std::string& key) const;
    static int Attribute(const Web::LogEventRequest& event, const std::string& name);

    static Web::JSONNode StageReply(int gold = 120);
    static Web::JSONNode InfinityReply(int rank = 4);

    TestSupport::TempFolder scratch{"fb-battle"};
    std::filesystem::path folder = scratch.Path();
    std::unique_ptr<Engine::PlayerPrefs> prefs;
    Engine::Application app;
    std::shared_ptr<Web::ScriptedBackend> backend;
    std::shared_ptr<BattleShell> shell;
    BattleField field;
};

// The same with the shipped asset packs, for what needs the real skeletons and pictures.
class PackedBattleTest : public BattleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Engine::AssetPackStore packs;
};

} // namespace Varnel::Testing
