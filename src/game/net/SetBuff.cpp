/*
 * Sends the chosen stat as its integer value and, once the reply arrives, puts the returned end
 * time into the player record, applies the ads left and raises the toast.
 */
#include "game/net/SetBuff.h"

#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"
#include "game/util/Utilize.h"

namespace Varnel::Web {

void SetBuff::SendPacket(EStat stat) {
    LogEventRequest request("setbuff");
    request.SetEventAttribute("type", static_cast<std::int32_t>(stat));
    SendEvent(std::move(request), /*loadingImage=*/false, [stat](const LogEventResponse& response) {
        const JSONNode script = ParseScript(response);
        const std::int64_t endTime = ReadText<std::int64_t>(script, "SUCCESS");
        ApplyAdsLeft(script);
        auto& user = DataManager::Instance().USER;
        // Any stat other than HP falls to the attack time, so a new stat needs its own branch.
        if (stat == EStat::HP) {
            user.hptime.SetValue(endTime);
        } else {
            user.atktime.SetValue(endTime);
        }
        GameDocument::Instance().SetToastMessage(Utilize::Instance().GetLocalization("apply_complete"));
    });
}

} // namespace Varnel::Web
