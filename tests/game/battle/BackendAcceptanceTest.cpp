// The client's battles against the real backend: the embedded service signs the player in, and every
// stage and tower report the battle produces honestly, with the gear and levels of the moment, must be
// accepted by its re-simulation (the reply's completion opens the result screen only then).
#include "BattleFixture.h"
#include "engine/ui/Text.h"
#include "game/backends/EmbeddedBackend.h"
#include "game/battle/BattleController.h"
#include "game/battle/InfinityController.h"
#include "game/battle/ResultUI.h"
#include "game/battle/UnitController.h"
#include "game/net/EquipItem.h"
#include "game/net/RewardTicket.h"
#include "game/net/SetBuff.h"
#include "game/net/StatUpgrade.h"
#include "game/net/UserDataLoad.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"

#include <chrono>
#include <thread>

namespace Varnel::Testing {
namespace {

using namespace std::chrono_literals;

class BackendAcceptance : public BattleTest {
protected:
    void SetUp() override {
        ResetState();
        Web::EmbeddedBackend::Options options;
        options.dataDirectory = folder / "client";
        options.country = "KR";
        embedded = std::make_shared<Web::EmbeddedBackend>(app.Dispatcher(), options);
        Web::Backend::Set(embedded);
        ASSERT_TRUE(Pump([] { return Web::Backend::Get()->IsAvailable(); }));
        bool signedIn = false;
        Web::Backend::Get()->DeviceAuthentication([&](const auto& reply) { signedIn = !reply.HasErrors; });
        ASSERT_TRUE(Pump([&] { return signedIn; }));
        bool loaded = false;
        Web::UserDataLoad::GetUserInfo([&] { loaded = true; });
        ASSERT_TRUE(Pump([&] { return loaded; }));
        BuildField();
    }
    void TearDown() override {
        Web::Backend::Set(nullptr);
        embedded.reset();
    }

    // Frames on the virtual clock; the replies come from the service's thread.
    bool Pump(const std::function<bool()>& done) {
        // A refused event runs no completion: give up after a while instead of waiting for ever.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            app.RunFrame();
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (GameDocument::Instance().IsBattle.Value()) continue;
            std::this_thread::yield();
        }
        return true;
    }
    bool Send(const std::function<void(std::function<void()>)>& send) {
        bool done = false;
        send([&] { done = true; });
        return Pump([&] { return done; }) && done;
    }
    void CloseResults() {
        while (!Engine::Views().NavigationHistory().empty())
            Engine::Views().BackButtonEvent();
        app.RunFrames(20);
    }

    // Fights a stage to its report; true when the backend accepted it (the result screen opened).
    bool PlayStage(int stageIndex, int mode) {
        prefs->SetInt("mode", mode);
        const std::size_t shown = shell->shown.size();
        if (!field.battle->BattleStart(stageIndex)) return false;
        const bool answered = Pump([&] { return shell->shown.size() > shown; });
        app.RunFrames(30);
        const bool accepted = answered && shell->shown.size() > shown;
        if (accepted) CloseResults();
        return accepted;
    }
    bool PlayTower(std::optional<int> stopAt) {
        // Every run is paid for with a ticket, which the menu takes on the client.
        auto& tickets = DataManager::Instance().USER.infinityticket;
        if (tickets.Value() < 1 && !Send([](auto done) { Web::RewardTicket::SendPacket(done); }))
            return false;
        tickets.SetValue(tickets.Value() - 1);
        const std::size_t shown = shell->shown.size();
        if (!field.infinity->BattleStart()) return false;
        if (stopAt) {
            if (!Pump(
                    [&] { return field.infinity->floor >= *stopAt || !field.infinity->IsInfinityBattle(); }))
                return false;
            field.infinity->EndStage();
        }
        const bool answered = Pump([&] { return shell->shown.size() > shown; });
        app.RunFrames(30);
        if (answered) CloseResults();
        return answered;
    }
    std::shared_ptr<Web::EmbeddedBackend> embedded;
};

TEST_F(BackendAcceptance, EveryHonestReportIsAccepted) {
    auto& user = DataManager::Instance().USER;
    auto& document = GameDocument::Instance();
    ASSERT_TRUE(document.GetHero());
    const std::int64_t goldBefore = user.gold.Value();

    // The first stage with the starting gear: the reply's gold is on the result and in the record.
    ASSERT_TRUE(PlayStage(0, 1));
    const auto* won = document.GetItems.Find(0);
    EXPECT_EQ(user.gold.Value(), goldBefore + (won != nullptr ? (*won)->getItemCount : 0));
    EXPECT_EQ(field.result->RewardCount(), document.GetItems.Count());
    for (const auto& entry : document.GetItems) {
        if (entry.key != 0) {
            EXPECT_TRUE(document.UserItems.Contains(entry.key));
        }
    }

    // Levels bought with the winnings, gear swapped for what the clears granted, a buff: each report
    // of the next fights must still pass.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Only what the hero screen would let the player buy: level x 1000 gold.
        for (const EStat stat : {EStat::ATK, EStat::HP}) {
            const int level = stat == EStat::ATK ? user.atk.Value() : user.hp.Value();
            if (user.gold.Value() >= static_cast<std::int64_t>(level) * 1000) {
                EXPECT_TRUE(Send([stat](auto done) { Web::StatUpgrade::SendPacket(stat, done); }));
            }
        }
        for (const auto& entry : document.UserItems) {
            const auto& item = *entry.value;
            if (item.type == EItemType::Item && !IsEquip(item) && item.equipTable && round % 2 == 1) {
                EXPECT_TRUE(Send([&](auto done) {
                    Web::EquipItem::SendPacket(item.equipTable->type, item.invenID, done);
                }));
                break;
            }
        }
        if (round == 3) {
            Web::SetBuff::SendPacket(EStat::ATK);
            Pump([&] { return user.atktime.Value() != 0; });
        }
        const int open = user.stage.Value();
        const int mode = std::clamp(open / 5 + 1, 1, 3);
        EXPECT_TRUE(PlayStage(open % 5, mode)) << "stage " << open;
        EXPECT_TRUE(PlayStage(0, 1));
        const int startFloor = user.infinitystage.Value();
        EXPECT_TRUE(PlayTower(startFloor + 1 + round % 3));
        EXPECT_EQ(user.infinitystage.Value(), field.infinity->floor);
        EXPECT_GT(user.rank.Value(), 0);
    }
    // A run fought until the hero falls.
    user.atktime.SetValue(0);
    EXPECT_TRUE(PlayTower(std::nullopt));
    EXPECT_EQ(field.infinityResult->mainText->GetText(),
              "FLOOR\n" + std::to_string(user.infinitystage.Value()));
}

} // namespace
} // namespace Varnel::Testing
