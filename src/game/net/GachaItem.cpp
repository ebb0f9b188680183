/*
 * Requests a random draw and files the drawn item among the owned items, then applies the goods.
 */
#include "game/net/GachaItem.h"

#include "game/net/VarnelJSON.h"

namespace Varnel::Web {

void GachaItem::SendPacket(Complete complete) {
    SendEvent(LogEventRequest("gachaitem"), /*loadingImage=*/true,
              [complete = std::move(complete)](const LogEventResponse& response) {
                  const JSONNode script = ParseScript(response);
                  const auto item = MakeOwnedItem(Require(script, "SUCCESS"));
                  // Marked before AddOwned, so the record is already flagged as new when it joins
                  // the owned items.
                  item->isNew = true;
                  AddOwned(GameDocument::Instance().UserItems, item->invenID, item);
                  ApplyGoods(script);
                  if (complete) complete(item);
              });
}

} // namespace Varnel::Web
