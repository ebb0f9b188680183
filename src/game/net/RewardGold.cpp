/*
 * Requests the reward without a loading image, leaving the reply to SendGoodsEvent.
 */
#include "game/net/RewardGold.h"

namespace Varnel::Web {

void RewardGold::SendPacket(std::function<void()> complete) {
    SendGoodsEvent(LogEventRequest("rewardgold"), /*loadingImage=*/false, std::move(complete));
}

} // namespace Varnel::Web
