/*
 * Asks the server to equip an item and changes the player record only in the reply handler, so the
 * old item stays worn until then.
 */
#include "game/net/EquipItem.h"

#include "game/state/DataManager.h"

namespace Varnel::Web {

void EquipItem::SendPacket(EquipTable::EEquipType type, std::int64_t invenid,
                           std::function<void()> complete) {
    LogEventRequest request("equipitems");
    request.SetEventAttribute("type", static_cast<std::int32_t>(type));
    request.SetEventAttribute("invenid", invenid);
    SendEvent(std::move(request), /*loadingImage=*/true,
              [type, invenid, complete = std::move(complete)](const LogEventResponse&) {
                  auto& user = DataManager::Instance().USER;
                  // Every type other than Weapon shares the one armor slot.
                  if (type != EquipTable::EEquipType::Weapon) {
                      user.armor.SetValue(invenid);
                  } else {
                      user.weapon.SetValue(invenid);
                  }
                  // Runs last, so the callback already sees the new item.
                  if (complete) complete();
              });
}

} // namespace Varnel::Web
