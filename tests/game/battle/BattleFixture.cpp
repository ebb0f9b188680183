/*
 * Stands up the game for battle tests and takes it down again. The constructor puts a scripted
 * backend, a recording shell, a fixed random seed and preferences behind the game's global access
 * points, and the destructor clears the shared ones, since they outlive a test. A test builds the
 * field, runs frames until the battle sends its report, then reads the sent events or answers with
 * a ready-made reply. Owned items must be in place before the field is built, because the hero is
 * read from the game document.
 */
#include "BattleFixture.h"

#include "game/battle/BattleAssets.h"
#include "game/battle/IBattleHud.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <cstdlib>
#include <stdexcept>
#include <variant>

namespace Varnel::Testing {

void BattleShell::ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                              bool instant) {
    // A loading screen is shown but not recorded, so growth of the list means that some other
    // screen was opened.
    if (name != "Loading") shown.push_back(category + "/" + name);
    Engine::Views().Show(name, category, addToHistory, instant);
}

void BattleShell::HideElement(const std::string& name, const std::string& category, bool, bool instant) {
    Engine::Views().Hide(name, category, instant);
}

BattleTest::BattleTest() : app(nullptr, Engine::ApplicationOptions{.virtualClock = true}) {
    // The tables are shared by the whole process, so a later test finds them loaded and skips
    // this.
    if (!TableManager::Instance().ItemTable) TableManager::Instance().Init();
    backend = std::make_shared<Web::ScriptedBackend>(app.Dispatcher());
    Web::Backend::Set(backend);
    shell = std::make_shared<BattleShell>();
    GameShell::Set(shell);
    Utilize::Instance().Seed(7);
    prefs = std::make_unique<Engine::PlayerPrefs>(folder / "prefs.json");
    prefs->MakeCurrent();
}

BattleTest::~BattleTest() {
    BattleHud::Set(nullptr);
    GameShell::Set(nullptr);
    Web::Backend::Set(nullptr);
    ResetState();
    prefs.reset();
}

void BattleTest::ResetState() {
    auto& document = GameDocument::Instance();
    document.GetItems.Clear();
    document.UserItems.Clear();
    document.IsBattle.SetValue(false);
    document.StagePlayCount.SetValue(0);
    auto& user = DataManager::Instance().USER;
    user.weapon.SetValue(0);
    user.armor.SetValue(0);
    user.atk.SetValue(0);
    user.hp.SetValue(0);
    user.atktime.SetValue(0);
    user.hptime.SetValue(0);
    // Cut as BackendAcceptance does it, stage 14 gives mode 14 / 5 + 1 = 3 and stage index 14 % 5
    // = 4, which agrees with the mode set here.
    user.mode.SetValue(3);
    user.stage.SetValue(14);
    user.infinitystage.SetValue(1);
    user.admove.SetValue(0);
    user.rank.SetValue(0);
}

void BattleTest::Equip(const HeroSetup& setup) {
    auto& document = GameDocument::Instance();
    auto& user = DataManager::Instance().USER;
    const auto& items = *TableManager::Instance().ItemTable;
    auto own = [&](int key, std::int64_t id, int grade) {
        // A copy, so that SetData changes this test's item and not the table record that later
        // tests read.
        auto item = std::make_shared<ItemTable::Data>(*items.Get(key));
        item->SetData(nlohmann::json{{"itemkey", key},
                                     {"invenkey", id},
                                     {"batched", 0},
                                     {"level", 0},
                                     {"count", 1},
                                     {"grade", grade}});
        document.UserItems.Add(id, item);
    };
    if (!document.UserItems.Contains(1)) own(kHeroItemKey, 1, 0);
    if (setup.weaponKey != 0) own(setup.weaponKey, 2, setup.weaponGrade);
    if (setup.armorKey != 0) own(setup.armorKey, 3, setup.armorGrade);
    user.atk.SetValue(setup.atkLevel);
    user.hp.SetValue(setup.hpLevel);
    // The slots hold inventory ids, not item keys: a weapon key other than 0 gives 2, and 0 means
    // nothing is worn.
    user.weapon.SetValue(setup.weaponKey != 0 ? 2 : 0);
    user.armor.SetValue(setup.armorKey != 0 ? 3 : 0);
}

void BattleTest::Build(const HeroSetup& setup, const BattleFieldLayout::Options& options) {
    ResetState();
    Equip(setup);
    BuildField(options);
}

void BattleTest::BuildField(const BattleFieldLayout::Options& options) {
    // The builder runs later, during the load, and stays registered after this function returns,
    // hence options by value.
    app.Scenes().Register("Battle", [this, options](Engine::Scene& scene) {
        field = BattleFieldLayout::Build(scene, options);
    });
    auto op = app.Scenes().LoadSceneAsync("Battle", Engine::ELoadSceneMode::Single);
    // Allows ten frames for the load. On failure the function returns here, before the hero of an
    // unbuilt field is touched.
    ASSERT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10));
    field.hero->unitData.SetValue(GameDocument::Instance().GetHero());
    app.RunFrame();
}

bool BattleTest::RunUntil(const std::function<bool()>& done, int maxFrames) {
    return app.RunUntil(done, maxFrames);
}

// An event waiting for its answer ends the run, whatever its key; false means the frame limit came
// first.
bool BattleTest::RunUntilReport(int maxFrames) {
    return RunUntil([&] { return backend->WaitingCount() > 0; }, maxFrames);
}

std::vector<Web::LogEventRequest> BattleTest::Events(const std::string& key) const {
    std::vector<Web::LogEventRequest> found;
    for (const auto& event : backend->SentEvents()) {
        if (event.EventKey == key) found.push_back(event);
    }
    return found;
}

// A missing name is a non-fatal failure and gives -1, so the test goes on; a value held as another
// type than int32 makes std::get throw.
int BattleTest::Attribute(const Web::LogEventRequest& event, const std::string& name) {
    for (const auto& attribute : event.Attributes) {
        if (attribute.Name == name) return static_cast<int>(std::get<std::int32_t>(attribute.Value));
    }
    ADD_FAILURE() << event.EventKey << " has no attribute " << name;
    return -1;
}

// The argument sets GOLD alone: StageReply(120) carries GOLD 120, while the gold item in GOODS
// still counts 5000.
Web::JSONNode BattleTest::StageReply(int gold) {
    return Web::JSONNode{
        {"SUCCESS", "undefined"},
        {"GOLD", gold},
        {"mode", 1},
        {"stage", 0},
        {"GOODS", Web::JSONNode::array({Web::JSONNode{{"itemkey", kGoldItemKey}, {"count", 5000}}})}};
}

Web::JSONNode BattleTest::InfinityReply(int rank) {
    return Web::JSONNode{
        {"RANK", Web::JSONNode{{"data", Web::JSONNode::array({Web::JSONNode{{"rank", rank}}})}}},
        {"GOODS", Web::JSONNode::array()}};
}

void PackedBattleTest::SetUp() {
    std::string error;
    for (const char* name : {"unit", "items", "particle", "background"}) {
        auto pack = Engine::AssetPack::Open(
            std::filesystem::path(FB_PACK_DIR) / (std::string(name) + ".pack"), error);
        // A pack that does not open ends SetUp here, so BattleAssets is never given a partial set.
        ASSERT_TRUE(pack) << error;
        packs.Add(std::move(pack));
    }
    BattleAssets::SetPacks(&packs);
}

void PackedBattleTest::TearDown() {
    // BattleAssets was given the address of this fixture's own member, so it has to let go before
    // the fixture is destroyed.
    BattleAssets::SetPacks(nullptr);
}

} // namespace Varnel::Testing
