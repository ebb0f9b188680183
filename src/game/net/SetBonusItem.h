// "setbonusitem": a bonus item tapped in battle.
#pragma once

#include "game/net/NetworkBase.h"
#include "tables/EBonusType.h"

#include <functional>

namespace Varnel::Web {

class SetBonusItem : public NetworkBase {
public:
    // On success "GOODS", then `complete`.
    static void SendPacket(EBonusType type, std::function<void()> complete);
};

} // namespace Varnel::Web
