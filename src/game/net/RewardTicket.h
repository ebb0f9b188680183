// "RewardTicket": the rewarded advertisement's infinity tickets.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class RewardTicket : public NetworkBase {
public:
    // On success "GOODS", then `complete` (which adds the tickets on the client).
    static void SendPacket(std::function<void()> complete);
};

} // namespace Varnel::Web
