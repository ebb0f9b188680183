// "clearstage": a stage battle's end; the reply fills the battle's winnings and may open the next stage.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class ClearStage : public NetworkBase {
public:
    // mode is the difficulty (1 to 3), stage the stage number across modes (index + 5 x (mode - 1)),
    // floor the floor reached. The reply's items ("SUCCESS") become new owned items and the battle's
    // winnings (`GetItems`), with the battle's gold ("GOLD") under key 0; two items for the player's
    // current stage open the next one.
    static void SendPacket(int mode, int stage, int floor, std::function<void()> complete);
    // `failed` runs instead of `complete` once the player lets a failure go.
    static void SendPacket(int mode, int stage, int floor, std::function<void()> complete,
                           std::function<void()> failed);

private:
    static void ApplyReply(int stage, const LogEventResponse& response,
                           const std::function<void()>& complete);
    // The battle's gold in the winnings, under key 0: a copy of the gold row counting the amount won.
    static void AddGoldEntry(int gold);
};

} // namespace Varnel::Web
