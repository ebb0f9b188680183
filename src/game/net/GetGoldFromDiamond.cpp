/*
 * Puts the shop key into a request and leaves the sending and the reply to SendGoodsEvent.
 */
#include "game/net/GetGoldFromDiamond.h"

namespace Varnel::Web {

void GetGoldFromDiamond::SendPacket(int shopkey, std::function<void()> complete) {
    LogEventRequest request("getgoldfromdiamond");
    request.SetEventAttribute("shopkey", static_cast<std::int32_t>(shopkey));
    SendGoodsEvent(std::move(request), /*loadingImage=*/true, std::move(complete));
}

} // namespace Varnel::Web
