/*
 * Requests the tickets without a loading image; SendGoodsEvent handles the reply.
 */
#include "game/net/RewardTicket.h"

namespace Varnel::Web {

void RewardTicket::SendPacket(std::function<void()> complete) {
    SendGoodsEvent(LogEventRequest("RewardTicket"), /*loadingImage=*/false, std::move(complete));
}

} // namespace Varnel::Web
