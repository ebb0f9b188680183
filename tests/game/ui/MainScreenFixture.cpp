/*
 * Builds the main scene anew for each test on a headless platform and takes it down again, while
 * the game's singletons live on in the process. Setup goes from the platform up through
 * application, services, shell and backend to the scene, whose builder fills `battle` and
 * `screens` when it loads. After that, taps go in through the driver by node path, frames run so
 * that their effects arrive, and the text helpers read the result back. Because the singletons
 * outlast a test, their state is reset at both ends and their hooks are cleared on the way down.
 */
#include "MainScreenFixture.h"

#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/backends/EmbeddedBackend.h"
#include "game/net/NetworkBase.h"
#include "game/screens/MessageBox.h"
#include "game/screens/TutorialUI.h"
#include "game/screens/UIBase.h"
#include "game/screens/layout/DialogLayouts.h"
#include "game/state/AssetBundleDocument.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/TimeZoneUtility.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <nlohmann/json.hpp>
#include <random>

namespace Varnel::Testing {

namespace fs = std::filesystem;

void TestShell::ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                            bool instant) {
    Engine::Views().Show(name, category, addToHistory, instant);
}

// The history flag is dropped because the view manager's Hide is called without one.
void TestShell::HideElement(const std::string& name, const std::string& category, bool, bool instant) {
    Engine::Views().Hide(name, category, instant);
}

// The state is recorded even when no tutorial screen is registered; a registered one is then moved
// to the same state.
void TestShell::SetTutorialState(ETutorial state) {
    tutorial.push_back(state);
    if (auto* element = Engine::Views().FirstElement(TutorialUI::kElement, TutorialUI::kCategory)) {
        if (auto* screen = element->GetNode().GetComponent<TutorialUI>()) screen->SetETutorial(state);
    }
}

MainScreenTest::MainScreenTest(MainScreenOptions options_) : options(std::move(options_)) {}

MainScreenTest::~MainScreenTest() = default;

void MainScreenTest::ResetState() {
    auto& document = GameDocument::Instance();
    document.UserItems.Clear();
    document.GetItems.Clear();
    document.rankList.clear();
    document.IsBattle.SetValue(false);
    document.IsTutorial = false;
    auto& u = DataManager::Instance().USER;
    // The account link test sets no login type itself and relies on this one.
    u.elogintype = ELoginType::Guest;
    u.gold.SetValue(0);
    u.adsleft.SetValue(-1);
    u.diamond.SetValue(0);
    u.infinityticket.SetValue(0);
    u.stage.SetValue(0);
    u.infinitystage.SetValue(0);
    u.hp.SetValue(0);
    u.atk.SetValue(0);
    // Modes count from 1: toggle i of the stage menu needs i < mode, so 1 leaves just the first
    // one usable.
    u.mode.SetValue(1);
    u.weapon.SetValue(0);
    u.armor.SetValue(0);
    u.atktime.SetValue(0);
    u.hptime.SetValue(0);
    u.admove.SetValue(0);
    u.rank.SetValue(0);
}

void MainScreenTest::SetUp() {
    std::random_device random;
    // The random suffix keeps test processes that run side by side out of each other's folders.
    dir = fs::path(::testing::TempDir()) / ("fb_ui_" + std::to_string(random()));
    fs::create_directories(dir);
    // The tables stay in their singleton, so later tests in the process skip the load.
    if (!TableManager::Instance().ItemTable) TableManager::Instance().Init();
    ASSERT_TRUE(TableManager::Instance().ItemTable);
    ResetState();
    // Must follow ResetState, which sets this flag to false.
    GameDocument::Instance().IsTutorial = options.tutorial;

    platform = std::make_unique<Engine::HeadlessPlatform>(
        Engine::HeadlessOptions{.systemLanguage = options.systemLanguage, .dataPath = dir / "data"});
    app = std::make_unique<Engine::Application>(platform.get(),
                                                Engine::ApplicationOptions{.virtualClock = true});
    services = std::make_unique<Engine::AppServices>(
        Engine::AppPaths{FB_ASSET_DIR, FB_PACK_DIR, dir / "data"}, platform->Audio(), options.systemLanguage);
    // The pack list is a singleton too; clearing it first keeps packs of an earlier test out.
    auto& packs = AssetBundleDocument::Instance().AssetBundle();
    packs.Clear();
    for (std::size_t i = 0; i < services->Packs().Count(); ++i) {
        // The store holds shared packs; the services keep theirs alive for the test.
        packs.Add(std::shared_ptr<const Engine::AssetPack>(services->Packs().At(i),
                                                           [](const Engine::AssetPack*) {}));
    }
    // The current localization is looked up on each call, so a language changed in the middle of a
    // test shows in the next term. An unknown id gives nullopt, not an empty text.
    Utilize::Instance().SetTranslator([](std::string_view id) -> std::optional<std::string> {
        auto* texts = Engine::Localization::Current();
        if (texts == nullptr || !texts->HasTerm(id)) return std::nullopt;
        return texts->GetTranslation(id);
    });
    shell = std::make_shared<TestShell>();
    GameShell::Set(shell);
    // Exactly one of `embedded` and `backend` is set, so tests that script replies need the option
    // left off.
    if (options.embeddedBackend) {
        Web::EmbeddedBackend::Options backendOptions;
        backendOptions.dataDirectory = dir / "server";
        backendOptions.deviceId = "ui-test-device";
        backendOptions.country = "KR";
        embedded = std::make_shared<Web::EmbeddedBackend>(app->Dispatcher(), backendOptions);
        Web::Backend::Set(embedded);
    } else {
        backend = std::make_shared<Web::ScriptedBackend>(app->Dispatcher());
        Web::Backend::Set(backend);
    }
    driver = std::make_unique<Engine::TestDriver>(*app, *platform);

    // Runs during the load below, so `battle` and `screens` hold nothing usable before that.
    app->Scenes().Register("SceneMain", [this](Engine::Scene& scene) {
        Engine::Node& battleNode = scene.CreateRoot("BattleController");
        battle = &battleNode.AddComponent<FakeBattle>();
        Engine::Node& canvas = scene.CreateRoot("MasterCanvas", Engine::ETransformKind::Rect);
        canvas.AddComponent<Engine::Canvas>();
        screens = UI::Layout::BuildMainScreens(
            canvas,
            SettingView::Links{"help@floorbreaker.test", "https://terms.test", "https://privacy.test", {}});
        UI::Layout::BuildMessageBoxOK(canvas);
        UI::Layout::BuildMessageBoxYESNO(canvas);
        UI::Layout::BuildToast(canvas);
        auto& tutorial = UI::Layout::BuildTutorial(canvas);
        // Comes last because it needs both the tutorial and the finished main screens.
        UI::Layout::BindTutorialTargets(tutorial, screens);
    });
    auto load = app->Scenes().LoadSceneAsync("SceneMain");
    // The load advances as frames run; the limit turns a stuck load into a failure instead of a
    // hang.
    ASSERT_TRUE(app->RunUntil([&] { return load->IsDone(); }, 60));
    // As the main scene does at its start: every screen of the canvas, hidden ones too.
    Engine::Node* canvas = app->FindByName("MasterCanvas", Engine::EFind::IncludeInactive);
    ASSERT_NE(canvas, nullptr);
    for (auto* screen : canvas->GetComponentsInChildren<UIBase>(Engine::EFind::IncludeInactive))
        screen->Init();
    // Shown after the Init loop, so the tutorial opens on initialised screens.
    if (options.tutorial) Engine::Views().Show(TutorialUI::kElement, TutorialUI::kCategory);
    app->RunFrames(30);
}

// Takes things down from the outside in: the driver refers to the application and the platform,
// and the application and services were built on the platform, so the platform goes near the end.
void MainScreenTest::TearDown() {
    driver.reset();
    app.reset();
    services.reset();
    Web::Backend::Set(nullptr);
    embedded.reset();
    backend.reset();
    GameShell::Set(nullptr);
    // SetUp installs neither this hook nor the clock source below, but both are process-wide, so
    // one set during a test would reach the next.
    Web::NetworkViews::SetHeroInfoRefresh(nullptr);
    Utilize::Instance().SetTranslator({});
    TimeZoneUtility::SetUtcNowSource({});
    AssetBundleDocument::Instance().AssetBundle().Clear();
    ResetState();
    platform.reset();
    // The error_code overload keeps a folder that cannot be removed from throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// Copies the table row before writing the owned values, so the shared table stays as loaded. The
// key must exist in the table, and each item needs an id of its own because the inventory is keyed
// by it.
std::shared_ptr<ItemTable::Data> MainScreenTest::Own(int key, std::int64_t invenID, int grade) {
    auto item = std::make_shared<ItemTable::Data>(*TableManager::Instance().ItemTable->Get(key));
    // The same fields as an item in the backend's draw reply.
    item->SetData(nlohmann::json{{"itemkey", key},
                                 {"invenkey", invenID},
                                 {"batched", 0},
                                 {"level", 0},
                                 {"count", 1},
                                 {"grade", grade}});
    GameDocument::Instance().UserItems.Set(invenID, item);
    return item;
}

// A count of 19 gives ids 1000 to 1018; other owned items should use ids outside that range.
void MainScreenTest::OwnEquipment(int count) {
    for (int i = 0; i < count; ++i)
        Own(21, 1000 + i);
}

// A failed tap is reported with the driver's reason, but the test goes on. The 20 frames let the
// tap's effects show before the caller checks them.
bool MainScreenTest::Tap(const std::string& relative) {
    const bool tapped = driver->Tap(Path(relative));
    EXPECT_TRUE(tapped) << driver->LastError();
    app->RunFrames(20);
    return tapped;
}

// The placeholder names the path, so a failed comparison tells which node had no text.
std::string MainScreenTest::TextOf(const std::string& relative) {
    return driver->GetText(Path(relative)).value_or("<no text at " + relative + ">");
}

// Tabs are toggles: opening the tab that is already open closes it.
void MainScreenTest::OpenTab(const char* tab) {
    Tap(std::string("Main/Background/Tabs/") + tab);
}

// Visibility is checked before the text, so a closed box counts as no message.
std::optional<std::string> MainScreenTest::OkMessage() {
    auto* element = Engine::Views().FirstElement(UI::MessageBox::MessageBoxUtility::kOkElement, "SceneMain");
    if (element == nullptr || !element->IsVisible()) return std::nullopt;
    auto* box = element->GetNode().GetComponent<UI::MessageBox::MessageBox_OK>();
    return box != nullptr && box->_mainText != nullptr ? std::optional(box->_mainText->GetText())
                                                       : std::nullopt;
}

std::optional<std::string> MainScreenTest::YesNoMessage() {
    auto* element =
        Engine::Views().FirstElement(UI::MessageBox::MessageBoxUtility::kYesNoElement, "SceneMain");
    if (element == nullptr || !element->IsVisible()) return std::nullopt;
    auto* box = element->GetNode().GetComponent<UI::MessageBox::MessageBox_YESNO>();
    return box != nullptr && box->_mainText != nullptr ? std::optional(box->_mainText->GetText())
                                                       : std::nullopt;
}

// Goes through the translator from SetUp, so the result follows the language in use at the time of
// the call.
std::string MainScreenTest::Term(const std::string& key) const {
    return Utilize::Instance().GetLocalization(key);
}

// Runs a fixed number of frames; replies arrive through the application's dispatcher, so they need
// frames to be handled.
void MainScreenTest::Settle(int frames) {
    app->RunFrames(frames);
}

// Empty with the embedded backend, where it says nothing about what was sent.
std::vector<std::string> MainScreenTest::SentKeys() const {
    std::vector<std::string> keys;
    if (!backend) return keys;
    for (const auto& event : backend->SentEvents())
        keys.push_back(event.EventKey);
    return keys;
}

} // namespace Varnel::Testing
