/*
 * Sends the stat to raise as its integer value, then copies the level the server replies with into
 * the player record; nothing is computed or raised locally.
 */
#include "game/net/StatUpgrade.h"

#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"

namespace Varnel::Web {

void StatUpgrade::SendPacket(EStat stat, std::function<void()> complete) {
    LogEventRequest request("statupgrade");
    request.SetEventAttribute("stat", static_cast<std::int32_t>(stat));
    SendEvent(std::move(request), /*loadingImage=*/false,
              [stat, complete = std::move(complete)](const LogEventResponse& response) {
                  const JSONNode script = ParseScript(response);
                  auto& user = DataManager::Instance().USER;
                  if (stat == EStat::HP) {
                      user.hp.SetValue(ReadText<std::int32_t>(script, "hp"));
                  } else {
                      user.atk.SetValue(ReadText<std::int32_t>(script, "atk"));
                  }
                  // Goods follow the stat and precede the completion, so a screen redrawn by the
                  // callback reads the new level and totals.
                  ApplyGoods(script);
                  if (complete) complete();
              });
}

} // namespace Varnel::Web
