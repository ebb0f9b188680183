// The main scene's screens on the headless platform, driven through the real input path: the main
// canvas with every tab and popup, the shared dialogs, a scripted backend (or the embedded one), a
// battle driver that records what it was asked, and the shipped tables, terms and pictures.
#pragma once

#include "engine/loop/Application.h"
#include "game/net/ScriptedBackend.h"
#include "game/state/IGameShell.h"
#include "game/ui/MainSceneLinks.h"
#include "game/ui/layout/MainLayouts.h"
#include "platform/app/AppServices.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"
#include "tables/ItemTable.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnel::Testing {

// Shows and hides through the view manager like the game's shell, and records sounds, toasts and
// tutorial states.
class TestShell final : public IGameShell {
public:
    void ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override;
    void HideElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override;
    void PlaySound(const std::string& name, float) override { sounds.push_back(name); }
    void SetToastText(const std::string& msg) override { toasts.push_back(msg); }
    void SetTutorialState(ETutorial state) override;
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>&) override {}

    std::vector<std::string> sounds;
    std::vector<std::string> toasts;
    std::vector<ETutorial> tutorial;
};

// Stands in for the battle drivers on "BattleController".
class FakeBattle final : public Engine::Component, public IStageBattleLink, public IInfinityBattleLink {
public:
    bool BattleStart(EStage stage) override {
        stages.push_back(stage);
        return true;
    }
    bool BattleStart() override {
        ++infinityStarts;
        running = true;
        return true;
    }
    void EndStage() override {
        ++stops;
        running = false;
    }
    bool IsInfinityBattle() const override { return running; }

    std::vector<EStage> stages;
    int infinityStarts = 0;
    int stops = 0;
    bool running = false;
};

struct MainScreenOptions {
    std::string systemLanguage = "en-US";
    // The in-process game server instead of scripted replies.
    bool embeddedBackend = false;
    bool tutorial = false;
};

class MainScreenTest : public ::testing::Test {
protected:
    explicit MainScreenTest(MainScreenOptions options = {});
    ~MainScreenTest() override;

    void SetUp() override;
    void TearDown() override;

    // ---- state
    static void ResetState();
    std::shared_ptr<ItemTable::Data> Own(int key, std::int64_t invenID, int grade = 0);
    // `count` swords of row 21 with ids from 1000 (equipment the limits count).
    void OwnEquipment(int count);

    // ---- what a player sees and does
    static std::string Path(const std::string& relative) { return "SceneMain/MasterCanvas/" + relative; }
    bool Tap(const std::string& relative);
    bool Visible(const std::string& relative) { return driver->IsVisible(Path(relative)); }
    std::string TextOf(const std::string& relative);
    void OpenTab(const char* tab);
    // The OK box, when it is open.
    std::optional<std::string> OkMessage();
    std::optional<std::string> YesNoMessage();
    std::string Term(const std::string& key) const;
    // Runs frames until every reply posted so far has been handled.
    void Settle(int frames = 30);
    std::vector<std::string> SentKeys() const;

    MainScreenOptions options;
    std::filesystem::path dir;
    std::unique_ptr<Engine::HeadlessPlatform> platform;
    std::unique_ptr<Engine::Application> app;
    std::unique_ptr<Engine::AppServices> services;
    std::unique_ptr<Engine::TestDriver> driver;
    std::shared_ptr<Web::ScriptedBackend> backend;
    std::shared_ptr<Web::IBackend> embedded;
    std::shared_ptr<TestShell> shell;
    UI::Layout::MainScreens screens;
    FakeBattle* battle = nullptr;
};

} // namespace Varnel::Testing
