// The client's reading of event replies on arbitrary script data: first the user-data load ("getItem")
// fills the player from a sound reply, then one event (the first byte picks it; 0 is the user-data load
// itself) reads the fuzzed text. A reply that breaks its format stops its handling; it never crashes.
#include "core/Log.h"
#include "game/net/BuyItem.h"
#include "game/net/ClearInfinityStage.h"
#include "game/net/ClearStage.h"
#include "game/net/EquipItem.h"
#include "game/net/GachaItem.h"
#include "game/net/GetGoldFromDiamond.h"
#include "game/net/IBackend.h"
#include "game/net/ItemCombine.h"
#include "game/net/LeaderboardData.h"
#include "game/net/RewardGold.h"
#include "game/net/RewardTicket.h"
#include "game/net/SellItem.h"
#include "game/net/SetBonusItem.h"
#include "game/net/SetBuff.h"
#include "game/net/StatUpgrade.h"
#include "game/net/UserDataLoad.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "tables/TableManager.h"
#include "tables/TableResources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Varnel;

// Answers every event at once with the text it holds.
class ReplyBackend final : public Web::IBackend {
public:
    // Sign-in, connect and leaderboard calls get default-built responses, so the fuzzed text
    // enters the client through LogEvent alone.
    void DeviceAuthentication(AuthenticationCallback callback) override {
        callback(Web::AuthenticationResponse{});
    }
    void GameServicesConnect(Web::GameServicesConnectRequest, AuthenticationCallback callback) override {
        callback(Web::AuthenticationResponse{});
    }
    // Ignores the request, so whichever event is sent gets the same text. The callback runs before
    // this call returns, so no dispatcher or frame loop has to be turned to deliver the reply.
    void LogEvent(Web::LogEventRequest, LogEventCallback callback) override {
        Web::LogEventResponse response;
        response.ScriptData = reply;
        callback(response);
    }
    void LeaderboardData(Web::LeaderboardDataRequest, LeaderboardDataCallback callback) override {
        callback(Web::LeaderboardDataResponse{});
    }
    // Has to be set before an event is sent. It holds one text at a time, so the user-data load
    // and the fuzzed event take turns with it.
    std::string reply;
};

// Takes the screen, sound and toast calls that handling a reply may make and does nothing, so no
// view or audio has to exist here.
class QuietShell final : public IGameShell {
public:
    void ShowElement(const std::string&, const std::string&, bool, bool) override {}
    void HideElement(const std::string&, const std::string&, bool, bool) override {}
    void PlaySound(const std::string&, float) override {}
    void SetToastText(const std::string&) override {}
    void SetTutorialState(ETutorial) override {}
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>&) override {}
};

// A player with the hero, a weapon and an armour of each kind at inventory ids 1 to 5, and currencies.
constexpr const char* kSoundPlayer =
    R"({"item":[{"itemkey":11,"invenkey":1,"batched":0,"level":1,"count":1,"grade":1},)"
    R"({"itemkey":21,"invenkey":2,"batched":0,"level":1,"count":1,"grade":1},)"
    R"({"itemkey":21,"invenkey":3,"batched":0,"level":1,"count":1,"grade":1},)"
    R"({"itemkey":28,"invenkey":4,"batched":0,"level":1,"count":1,"grade":1},)"
    R"({"itemkey":29,"invenkey":5,"batched":0,"level":1,"count":1,"grade":1},)"
    R"({"itemkey":26,"count":100000},{"itemkey":27,"count":500},{"itemkey":33,"count":5}],)"
    R"("hp":3,"atk":3,"mode":1,"stage":2,"infinitystage":4,"weapon":2,"armor":4,"atktime":0,"hptime":0,)"
    R"("initpayment":0,"bonusdiamond":0,"rank":{"data":[{"rank":3}]}})";

// Sets up the process on the first call; later calls return the same object. The table folder is
// named before Init, and a missing item table aborts at once, because the item keys in the sound
// reply would have no records. The static pointer keeps the backend alive, so the returned
// reference holds for the whole run.
ReplyBackend& Backend() {
    static std::shared_ptr<ReplyBackend> backend = [] {
        TableResources::SetRoot(std::string(FB_ASSET_DIR) + "/tables");
        TableManager::Instance().Init();
        if (!TableManager::Instance().ItemTable) std::abort();
        GameShell::Set(std::make_shared<QuietShell>());
        Core::SetErrorLogSink([](std::string_view) {});
        auto made = std::make_shared<ReplyBackend>();
        Web::Backend::Set(made);
        return made;
    }();
    return *backend;
}

// The document is a singleton that outlives one input: without this, items and ranks left by one
// input would still be there for the next. It has to run before the sound load, which fills the
// player anew.
void Reset() {
    auto& document = GameDocument::Instance();
    document.UserItems.Clear();
    document.GetItems.Clear();
    document.rankList.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    ReplyBackend& backend = Backend();
    Reset();
    // Fifteen picks, 0 to 14, with 14 falling to the default case. A first byte of 17 gives 17 %
    // 15 = 2, the infinity stage event.
    const int pick = data[0] % 15;
    if (pick != 0) {
        backend.reply = kSoundPlayer;
        Web::UserDataLoad::GetUserInfo([] {});
    }
    // Replaces the sound text only after the load above was answered with it. The first byte is
    // spent on the pick, so a one-byte input gives an empty reply.
    backend.reply.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto done = [] {};
    switch (pick) {
    case 0:
        Web::UserDataLoad::GetUserInfo(done);
        break;
    case 1:
        Web::BuyItem::SendPacket(1, 1, done);
        break;
    case 2:
        Web::ClearInfinityStage::SendPacket(7, done);
        break;
    case 3:
        Web::ClearStage::SendPacket(1, 0, 10, done);
        break;
    case 4:
        // Inventory id 3 is a second item of key 21, while the sound player wears id 2, so the
        // event asks for a real change.
        Web::EquipItem::SendPacket(EquipTable::EEquipType::Weapon, 3, done);
        break;
    case 5:
        Web::GachaItem::SendPacket([](const std::shared_ptr<ItemTable::Data>&) {});
        break;
    case 6:
        Web::GetGoldFromDiamond::SendPacket(1, done);
        break;
    case 7:
        // In the sound player, ids 2 and 3 are two items of the same key, 21.
        Web::ItemCombine::SendPacket(2, 3, done);
        break;
    case 8:
        Web::RewardGold::SendPacket(done);
        break;
    case 9:
        Web::RewardTicket::SendPacket(done);
        break;
    case 10:
        Web::SellItem::SendPacket(5, done);
        break;
    case 11:
        Web::SetBonusItem::SendPacket(Web::EBonusType::Diamond, done);
        break;
    case 12:
        Web::SetBuff::SendPacket(EStat::ATK);
        break;
    case 13:
        Web::StatUpgrade::SendPacket(EStat::HP, done);
        break;
    default:
        // Pick 14 is the armour side of pick 4: id 5 is asked for while id 4 is worn.
        Web::EquipItem::SendPacket(EquipTable::EEquipType::Armor, 5, done);
        break;
    }
    return 0;
}
