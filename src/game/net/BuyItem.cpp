/*
 * Requests an item grant and, from the reply, stores the granted record and then applies the
 * goods.
 */
#include "game/net/BuyItem.h"

#include "game/net/VarnelJSON.h"

namespace Varnel::Web {

void BuyItem::SendPacket(int itemidx, int count, std::function<void()> complete) {
    LogEventRequest request("addItem");
    request.SetEventAttribute("itemkey", static_cast<std::int32_t>(itemidx));
    request.SetEventAttribute("count", static_cast<std::int32_t>(count));
    SendEvent(std::move(request), /*loadingImage=*/false, [itemidx](const LogEventResponse& response) {
        const JSONNode script = ParseScript(response);
        // The table key comes from the request, so the callback carries its own copy of itemidx.
        const auto item = MakeOwnedItem(itemidx, Require(script, "SUCCESS"));
        GameDocument::Instance().UserItems.Set(item->invenID, item);
        ApplyGoods(script);
    });
}

} // namespace Varnel::Web
