/*
 * Reports the floor an infinity run reached, then updates the shared player record and goods from
 * the reply before handing control back to the caller.
 */
#include "game/net/ClearInfinityStage.h"

#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"

namespace Varnel::Web {

void ClearInfinityStage::SendPacket(int floor, std::function<void()> complete) {
    // The empty third argument selects the overload below, with no failure handler.
    SendPacket(floor, std::move(complete), {});
}

void ClearInfinityStage::SendPacket(int floor, std::function<void()> complete, std::function<void()> failed) {
    LogEventRequest request("clearinfinity");
    request.SetEventAttribute("floor", static_cast<std::int32_t>(floor));
    SendEvent(
        std::move(request), /*loadingImage=*/false,
        [floor, complete = std::move(complete)](const LogEventResponse& response) {
            const JSONNode script = ParseScript(response);
            auto& user = DataManager::Instance().USER;
            user.infinitystage.SetValue(floor);
            user.rank.SetValue(ReadFirstRank(Require(script, "RANK")));
            ApplyGoods(script);
            // Runs last, so the callback already sees the new floor, rank and goods.
            if (complete) complete();
        },
        std::move(failed));
}

} // namespace Varnel::Web
