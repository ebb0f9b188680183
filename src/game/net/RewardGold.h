// "rewardgold": the rewarded advertisement's gold.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class RewardGold : public NetworkBase {
public:
    // On success "GOODS", then `complete`.
    static void SendPacket(std::function<void()> complete);
};

} // namespace Varnel::Web
