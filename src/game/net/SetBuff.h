// "setbuff": an advertisement's attack or hit-point buff.
#pragma once

#include "game/net/NetworkBase.h"
#include "tables/EStat.h"

namespace Varnel::Web {

class SetBuff : public NetworkBase {
public:
    // On success `hptime` for HP, `atktime` otherwise, becomes the buff's end time ("SUCCESS", ms since
    // 1970-01-01 UTC), and the toast shows "apply_complete". No completion and no goods.
    static void SendPacket(EStat stat);
};

} // namespace Varnel::Web
