/*
 * Puts the game's singletons into a known state around a test and turns that state into plain
 * values that can be compared and printed. SetUp loads the tables if needed, resets the state,
 * then installs the scripted backend and the recorders; Deliver runs the posted replies, and
 * TearDown takes the registrations back. Take and View read the player record and the item maps.
 * Apply writes a snapshot back, and ResetState uses it with a default one to zero the record.
 */
#include "NetTestFixture.h"

#include "game/net/NetworkBase.h"

namespace Varnel::Testing {

UserSnapshot UserSnapshot::Take() {
    const auto& u = DataManager::Instance().USER;
    return UserSnapshot{.gold = u.gold,
                        .diamond = u.diamond,
                        .infinityticket = u.infinityticket,
                        .stage = u.stage,
                        .infinitystage = u.infinitystage,
                        .hp = u.hp,
                        .atk = u.atk,
                        .mode = u.mode,
                        .weapon = u.weapon,
                        .armor = u.armor,
                        .atktime = u.atktime,
                        .hptime = u.hptime,
                        .admove = u.admove,
                        .rank = u.rank,
                        .bonusdiamond = u.bonusdiamond};
}

// Take, Apply and the printer list the fields by hand, while the comparison is defaulted. A field
// added to the struct but not to Take would hold its default in each snapshot and hide a change.
void UserSnapshot::Apply() const {
    auto& u = DataManager::Instance().USER;
    u.gold.SetValue(gold);
    u.diamond.SetValue(diamond);
    u.infinityticket.SetValue(infinityticket);
    u.stage.SetValue(stage);
    u.infinitystage.SetValue(infinitystage);
    u.hp.SetValue(hp);
    u.atk.SetValue(atk);
    u.mode.SetValue(mode);
    u.weapon.SetValue(weapon);
    u.armor.SetValue(armor);
    u.atktime.SetValue(atktime);
    u.hptime.SetValue(hptime);
    u.admove.SetValue(admove);
    u.rank.SetValue(rank);
    u.bonusdiamond.SetValue(bonusdiamond);
}

std::ostream& operator<<(std::ostream& out, const UserSnapshot& u) {
    return out << "{gold " << u.gold << ", diamond " << u.diamond << ", ticket " << u.infinityticket
               << ", stage " << u.stage << ", infinitystage " << u.infinitystage << ", hp " << u.hp
               << ", atk " << u.atk << ", mode " << u.mode << ", weapon " << u.weapon << ", armor " << u.armor
               << ", atktime " << u.atktime << ", hptime " << u.hptime << ", admove " << u.admove << ", rank "
               << u.rank << ", bonusdiamond " << u.bonusdiamond << "}";
}

std::ostream& operator<<(std::ostream& out, const ItemView& i) {
    return out << "{id " << i.id << ", key " << i.key << ", invenID " << i.invenID << ", grade " << i.grade
               << ", count " << i.count << ", level " << i.level << (i.isNew ? ", new" : "") << ", won "
               << i.getItemCount << "}";
}

// Expects each entry to hold an item with its count and level set. The result keeps the map's
// iteration order, which tests compare too.
std::vector<ItemView> View(const GameDocument::ItemMap& map) {
    std::vector<ItemView> items;
    for (const auto& entry : map) {
        const auto& item = *entry.value;
        items.push_back(ItemView{entry.key, item.key, item.invenID, item.grade, item.count->Value(),
                                 item.level->Value(), item.isNew, item.getItemCount});
    }
    return items;
}

Web::JSONNode ItemEntry(int itemkey, std::int64_t invenkey, int grade, int count, int level) {
    return Web::JSONNode{{"itemkey", itemkey}, {"invenkey", invenkey}, {"batched", 0},
                         {"level", level},     {"count", count},       {"grade", grade}};
}

Web::JSONNode GoodsEntry(int itemkey, std::int64_t count) {
    return Web::JSONNode{{"itemkey", itemkey}, {"count", count}};
}

void NetTest::SetUp() {
    // The tables live in a singleton and outlast a test, so they are loaded just when absent.
    if (!TableManager::Instance().ItemTable) TableManager::Instance().Init();
    ASSERT_TRUE(TableManager::Instance().ItemTable) << "the shipped item table did not load";
    ResetState();
    backend = std::make_shared<Web::ScriptedBackend>(dispatcher);
    Web::Backend::Set(backend);
    shell = std::make_shared<RecordingShell>();
    GameShell::Set(shell);
    analytics = std::make_shared<RecordingAnalytics>();
    Utilize::Instance().SetAnalyticsSink(analytics);
    // The sink captures this fixture, so TearDown has to put the saved one back before the fixture
    // is destroyed.
    _savedSink = Core::SetErrorLogSink([this](std::string_view line) { errors.emplace_back(line); });
}

void NetTest::TearDown() {
    Core::SetErrorLogSink(std::move(_savedSink));
    Web::Backend::Set(nullptr);
    GameShell::Set(nullptr);
    Utilize::Instance().SetAnalyticsSink(nullptr);
    Web::NetworkViews::SetHeroInfoRefresh(nullptr);
    ResetState();
}

void NetTest::Deliver() {
    // A task may post another while it runs, so one pass may not empty the queue.
    while (dispatcher.PendingCount() > 0)
        dispatcher.RunPending();
}

std::shared_ptr<ItemTable::Data> NetTest::Own(int key, std::int64_t invenID, int grade) {
    // Copies the table's row, so that SetData changes this item and not the shared table. The key
    // must exist in the table.
    auto item = std::make_shared<ItemTable::Data>(*TableManager::Instance().ItemTable->Get(key));
    item->SetData(nlohmann::json(ItemEntry(key, invenID, grade)));
    GameDocument::Instance().UserItems.Set(invenID, item);
    return item;
}

void NetTest::ResetState() {
    auto& document = GameDocument::Instance();
    // Items first, so that unequipping finds no hero to touch.
    document.UserItems.Clear();
    document.GetItems.Clear();
    document.rankList.clear();
    UserSnapshot{}.Apply();
    // These two are not part of UserSnapshot, so Apply does not reset them.
    DataManager::Instance().USER.adsleft.SetValue(-1);
    DataManager::Instance().USER.adsleftday = 0;
}

} // namespace Varnel::Testing
