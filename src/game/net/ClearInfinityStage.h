// "clearinfinity": an infinity run's end; the reply gives the player's new rank.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class ClearInfinityStage : public NetworkBase {
public:
    // On success `infinitystage` becomes the floor sent (whatever the reply says) and `rank` the first
    // "RANK" entry's rank plus one; then "GOODS".
    static void SendPacket(int floor, std::function<void()> complete);
    // `failed` runs instead of `complete` when the reply is an error or breaks its format.
    static void SendPacket(int floor, std::function<void()> complete, std::function<void()> failed);
};

} // namespace Varnel::Web
