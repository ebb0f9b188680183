// Puts the process-wide player record, game document, shell and stage table back to a clean start, since
// the singletons outlive every test.
#pragma once

#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "tables/TableManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Varnel::Testing {

// One shell call flattened into five fields, so that a single vector can hold different kinds in
// the order they came. Fields a call does not need stay empty or false. A sound puts its volume in
// category, and a tutorial state puts its number in name.
struct ShellCall {
    std::string what;
    std::string name;
    std::string category;
    bool addToHistory = false;
    bool instant = false;
    bool operator==(const ShellCall&) const = default;
};

class RecordingShell final : public IGameShell {
public:
    void ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override {
        calls.push_back({"show", name, category, addToHistory, instant});
    }
    void HideElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override {
        calls.push_back({"hide", name, category, addToHistory, instant});
    }
    // The volume is stored as std::to_string text, so 1.0f becomes "1.000000". Expected values
    // have to be built the same way to match.
    void PlaySound(const std::string& name, float volume) override {
        calls.push_back({"sound", name, std::to_string(volume), false, false});
    }
    void SetToastText(const std::string& msg) override { calls.push_back({"toast", msg, "", false, false}); }
    void SetTutorialState(ETutorial state) override {
        calls.push_back({"tutorial", std::to_string(static_cast<int>(state)), "", false, false});
    }
    // Kept apart from calls and stored as the pointer itself, so a test can check that the very
    // record it owns was handed over.
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>& hero) override {
        playerUnitData.push_back(hero);
    }

    std::vector<ShellCall> calls;
    std::vector<std::shared_ptr<ItemTable::Data>> playerUnitData;
};

// Resets on both sides of a test: before, because earlier code in the process may have left values
// behind, and after, so that nothing is passed on. The stage table is saved and restored
// separately, because Reset does not touch it.
class GameStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        _savedStageTable = TableManager::Instance().StageTable;
        Reset();
    }
    void TearDown() override {
        Reset();
        TableManager::Instance().StageTable = _savedStageTable;
    }

    // Also called between the cases of a table-driven test. It drops the registered shell too, so
    // a test that needs one has to set it again afterwards.
    static void Reset() {
        auto& document = GameDocument::Instance();
        // Items first, so that unequipping below finds no hero to touch.
        document.UserItems.Clear();
        document.GetItems.Clear();
        document.IsBattle.SetValue(false);
        document.StagePlayCount.SetValue(0);
        document.rankList.clear();
        // True is the document's starting value, which the test of its fixed members relies on.
        document.IsTutorial = true;
        document._currentSceneName.clear();
        document._previousSceneName.clear();

        auto& user = DataManager::Instance().USER;
        user.elogintype = ELoginType::None;
        user.version.clear();
        user.token.SetValue("");
        user.score.SetValue(0);
        user.gold.SetValue(0);
        user.diamond.SetValue(0);
        user.stage.SetValue(0);
        user.infinitystage.SetValue(0);
        user.infinityticket.SetValue(0);
        user.hp.SetValue(0);
        user.atk.SetValue(0);
        user.mode.SetValue(0);
        user.weapon.SetValue(0);
        user.armor.SetValue(0);
        user.atktime.SetValue(0);
        user.hptime.SetValue(0);
        user.admove.SetValue(0);
        user.rank.SetValue(0);
        user.bonusdiamond.SetValue(0);

        GameShell::Set(nullptr);
    }

    // Fills in only these four fields and stores the record under invenID. The returned pointer is
    // the stored record, so changes made through it afterwards are seen by the document. Reusing
    // an id does not give a second item.
    static std::shared_ptr<ItemTable::Data> Owned(int key, EItemType type, std::int64_t invenID,
                                                  int grade = 0) {
        auto item = std::make_shared<ItemTable::Data>();
        item->key = key;
        item->type = type;
        item->invenID = invenID;
        item->grade = grade;
        GameDocument::Instance().UserItems.Set(invenID, item);
        return item;
    }
    static std::shared_ptr<ItemTable::Data> OwnHero(std::int64_t invenID) {
        return Owned(kHeroItemKey, EItemType::Unit, invenID);
    }
    // The item is already stored when its equipTable is attached, which works because both sides
    // share the record. rowStat becomes atk for a weapon and hp for another type, while grade is
    // the owned level: an armour with rowStat 50 and grade 2 is worth 52 hit points.
    static std::shared_ptr<ItemTable::Data> OwnEquipment(int key, EEquipType equipType, std::int64_t invenID,
                                                         int rowStat, int grade) {
        auto item = Owned(key, EItemType::Item, invenID, grade);
        item->equipTable = std::make_shared<EquipTable::Data>();
        item->equipTable->type = equipType;
        (equipType == EEquipType::Weapon ? item->equipTable->atk : item->equipTable->hp) = rowStat;
        return item;
    }

private:
    std::shared_ptr<const StageTable::Map> _savedStageTable;
};

} // namespace Varnel::Testing
