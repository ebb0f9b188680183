// "statupgrade": raise the hero's attack or hit-point level with gold.
#pragma once

#include "game/net/NetworkBase.h"
#include "tables/EStat.h"

#include <functional>

namespace Varnel::Web {

class StatUpgrade : public NetworkBase {
public:
    // On success `hp` becomes "hp" for HP, `atk` becomes "atk" otherwise (the other member is not read);
    // then "GOODS".
    static void SendPacket(EStat stat, std::function<void()> complete);
};

} // namespace Varnel::Web
