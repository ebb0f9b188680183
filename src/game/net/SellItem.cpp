/*
 * Sends the item's id behind the loading image and removes that id locally once a reply without
 * errors arrives.
 */
#include "game/net/SellItem.h"

namespace Varnel::Web {

void SellItem::SendPacket(std::int64_t invenid, std::function<void()> complete) {
    LogEventRequest request("sell_item");
    request.SetEventAttribute("invenid", invenid);
    SendEvent(std::move(request), /*loadingImage=*/true,
              [invenid](const LogEventResponse&) { GameDocument::Instance().UserItems.Remove(invenid); });
}

} // namespace Varnel::Web
