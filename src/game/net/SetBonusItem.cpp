/*
 * Sends the bonus type as a 32-bit number, without a loading image, and leaves the goods and
 * completion to SendGoodsEvent.
 */
#include "game/net/SetBonusItem.h"

namespace Varnel::Web {

void SetBonusItem::SendPacket(EBonusType type, std::function<void()> complete) {
    LogEventRequest request("setbonusitem");
    request.SetEventAttribute("type", static_cast<std::int32_t>(type));
    SendGoodsEvent(std::move(request), /*loadingImage=*/false, std::move(complete));
}

} // namespace Varnel::Web
