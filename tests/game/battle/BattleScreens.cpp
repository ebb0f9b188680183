// Pictures of the battle in the real game for people to look at: a stage fight mid-strike, a boss
// entrance, both result screens and a tower run, in a language on one screen size.
//   fb_battle_screens OUT_DIR [language] [width] [height]
#include "GameRun.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BattleController.h"
#include "game/battle/InfinityController.h"
#include "game/battle/UnitController.h"
#include "game/net/EquipItem.h"
#include "game/net/SetBuff.h"
#include "game/net/StatUpgrade.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/ItemTableGameRules.h"
#include "tables/EquipTable.h"

#include <iostream>
#include <string>

using namespace Varnel;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fb_battle_screens OUT_DIR [language] [width] [height]\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string language = argc > 2 ? argv[2] : "en-US";
    const int width = argc > 3 ? std::stoi(argv[3]) : 540;
    const int height = argc > 4 ? std::stoi(argv[4]) : 960;
    std::filesystem::create_directories(out);
    const std::string prefix =
        (out / (language + "-" + std::to_string(width) + "x" + std::to_string(height))).string();

    Testing::GameRun run(language, Engine::Vec2{static_cast<float>(width), static_cast<float>(height)});
    std::string error;
    if (!run.SignIn(error)) {
        std::cerr << "fb_battle_screens: " << error << "\n";
        return 1;
    }
    // The house advertisements close as soon as they offer to.
    const auto closeAds = [&] {
        if (run.Driver().IsVisible("HouseAds/Overlay/Close")) run.Driver().Tap("HouseAds/Overlay/Close");
        return false;
    };
    auto save = [&](const std::string& name) {
        run.RunFor(40.0, [&] {
            closeAds();
            return !run.Driver().IsVisible("HouseAds/Overlay");
        });
        const std::string file = prefix + "-" + name + ".png";
        if (!run.SaveFrame(file, width, height)) {
            std::cerr << "fb_battle_screens: " << run.Driver().LastError() << "\n";
            return false;
        }
        std::cout << file << "\n";
        return true;
    };
    save("main");

    BattleController& battle = *run.Battle();
    UnitController* hero = battle._playerChar.Get();
    UnitController* enemy = battle._enemyChar.Get();
    auto& user = DataManager::Instance().USER;
    const auto resultShown = [&] {
        return run.Driver().IsVisible("SceneMain/MasterCanvas/BattleResult/Panel/CloseBtn");
    };
    bool struck = false;
    bool boss = false;
    bool won = false;
    bool lost = false;
    // Honest fights only (the backend re-simulates them): the frontier stage, with the buffs an
    // advertisement gives after a defeat, until both headlines and a boss entrance were seen.
    for (int fight = 0; fight < 6 && !(won && lost && boss); ++fight) {
        const int open = user.stage.Value();
        Engine::PlayerPrefs::Current()->SetInt("mode", open / 5 + 1);
        if (!battle.BattleStart(won && !lost ? open % 5 : (boss ? open % 5 : 0))) {
            std::cerr << "fb_battle_screens: the stage did not start\n";
            return 1;
        }
        if (!struck) {
            run.RunFor(4.0, [&] { return hero->CurrentAnimationName() == "Attack"; });
            run.RunFor(0.15);
            save("strike");
            run.RunFor(60.0, [&] { return enemy->CurrentAnimationName() == "Attack"; });
            run.RunFor(0.2);
            save("enemy-strike");
            struck = true;
        }
        run.RunFor(900.0, [&] {
            if (!boss && enemy->GetNode().Find("ShowBoss") != nullptr) {
                run.RunFor(0.45);
                save("boss");
                // The boss itself, once it shows and the hero walks up to it.
                run.RunFor(10.0,
                           [&] { return enemy->IsVisible() && hero->CurrentAnimationName() == "Walk"; });
                run.RunFor(0.5);
                save("boss-fight");
                boss = true;
            }
            closeAds();
            return resultShown();
        });
        run.RunFor(0.8);
        const bool success = hero->hp > 0;
        if (success && !won) save("result-success");
        if (!success && !lost) save("result-fail");
        won = won || success;
        lost = lost || !success;
        if (!success) {
            // What a player does after a defeat: wear what was won, take the free levels and both
            // buffs (the events the hero and result screens send).
            for (const auto& entry : GameDocument::Instance().UserItems) {
                const auto& item = *entry.value;
                if (item.type != EItemType::Item || !item.equipTable || IsEquip(item)) continue;
                bool done = false;
                Web::EquipItem::SendPacket(item.equipTable->type, item.invenID, [&] { done = true; });
                run.RunFor(5.0, [&] { return done; });
            }
            for (const EStat stat : {EStat::ATK, EStat::HP}) {
                const int level = stat == EStat::ATK ? user.atk.Value() : user.hp.Value();
                if (user.gold.Value() < static_cast<std::int64_t>(level) * 1000) continue;
                bool done = false;
                Web::StatUpgrade::SendPacket(stat, [&] { done = true; });
                run.RunFor(5.0, [&] { return done; });
            }
            if (user.atktime.Value() == 0) Web::SetBuff::SendPacket(EStat::ATK);
            if (user.hptime.Value() == 0) Web::SetBuff::SendPacket(EStat::HP);
            run.RunFor(2.0);
        }
        run.Driver().Tap("SceneMain/MasterCanvas/BattleResult/Panel/CloseBtn");
        run.RunFor(1.0);
    }

    InfinityController& tower = *run.Infinity();
    auto& tickets = DataManager::Instance().USER.infinityticket;
    tickets.SetValue(tickets.Value() - 1);
    tower.BattleStart();
    run.RunFor(60.0, [&] { return enemy->CurrentAnimationName() == "GetHit"; });
    run.RunFor(0.1);
    save("tower");
    // Stopped on the floor under way, as the stop button does.
    run.RunFor(30.0);
    tower.EndStage();
    run.RunFor(
        60.0, [&] { return run.Driver().IsVisible("SceneMain/MasterCanvas/InfinityResult/Panel/CloseBtn"); });
    run.RunFor(0.8);
    save("tower-result");
    return 0;
}
