/*
 * Reports a finished stage battle and turns the reply into winnings, owned items, stage progress
 * and goods. SendPacket passes the sent stage on to ApplyReply, which compares it with the player
 * record before overwriting that record. The winnings and the owned items live in the shared game
 * document, and the completion callback runs after both are filled.
 */
#include "game/net/ClearStage.h"

#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <limits>

namespace Varnel::Web {

namespace {

constexpr std::int64_t kGoldEntryId = 0;
constexpr std::size_t kNextStageRewardCount = 2;

} // namespace

void ClearStage::SendPacket(int mode, int stage, int floor, std::function<void()> complete) {
    SendPacket(mode, stage, floor, std::move(complete), {});
}

void ClearStage::SendPacket(int mode, int stage, int floor, std::function<void()> complete,
                            std::function<void()> failed) {
    LogEventRequest request("clearstage");
    request.SetEventAttribute("mode", static_cast<std::int32_t>(mode));
    request.SetEventAttribute("stage", static_cast<std::int32_t>(stage));
    request.SetEventAttribute("floor", static_cast<std::int32_t>(floor));
    SendEvent(
        std::move(request), /*loadingImage=*/true,
        [stage, complete = std::move(complete)](const LogEventResponse& response) {
            ApplyReply(stage, response, complete);
        },
        std::move(failed));
}

void ClearStage::ApplyReply(int stage, const LogEventResponse& response,
                            const std::function<void()>& complete) {
    const JSONNode script = ParseScript(response);
    // Both members are read before any state changes, so a reply that fails here leaves the
    // winnings and owned items as they were.
    const int gold = ReadText<std::int32_t>(script, "GOLD");
    const JSONNode& success = Require(script, "SUCCESS");
    auto& document = GameDocument::Instance();
    auto& user = DataManager::Instance().USER;
    if (!IsUndefined(success)) {
        const auto entries = Entries(success, "SUCCESS");
        for (const JSONNode* entry : entries) {
            // Reward items keep the level the backend gave them.
            const auto item = MakeOwnedItem(*entry);
            // Set before the record is shared, since the winnings and the owned items can hold
            // this same object.
            item->isNew = true;
            // An id already among the winnings adds to the amount shown there: 3 won earlier and 2
            // now give 5. The owned items still receive the new record below.
            if (auto* won = document.GetItems.Find(item->invenID)) {
                // Saturates: two counts near the 32-bit limit must not wrap into a negative amount.
                const std::int64_t sum = std::int64_t{(*won)->getItemCount} + item->count->Value();
                (*won)->getItemCount = static_cast<int>(std::clamp<std::int64_t>(
                    sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            } else {
                document.GetItems.Add(item->invenID, item);
            }
            AddOwned(document.UserItems, item->invenID, item);
        }
        AddGoldEntry(gold);
        // Counts reply entries, not distinct ids. The comparison needs the stage from before this
        // reply, so it must stay ahead of the SetValue calls below.
        if (entries.size() == kNextStageRewardCount && stage == user.stage.Value()) {
            document.SetToastMessage(Utilize::Instance().GetLocalization("open_nextstep"));
            Utilize::Instance().SetAnalyticsEvent(
                "unlock_achievement",
                {AnalyticsParameter{"achievement_id", static_cast<std::int64_t>(stage)}});
        }
        user.mode.SetValue(ReadText<std::int32_t>(script, "mode"));
        user.stage.SetValue(ReadText<std::int32_t>(script, "stage"));
    } else if (gold != 0) {
        // Without item entries the mode and stage stay unchanged, and a zero amount leaves no gold
        // row in the winnings.
        AddGoldEntry(gold);
    }
    ApplyGoods(script);
    if (complete) complete();
}

void ClearStage::AddGoldEntry(int gold) {
    // Works on a copy, so the amount won is not written into the gold row itself.
    auto entry = CopyRow(kGoldItemKey);
    entry->getItemCount = gold;
    // The battles empty the winnings before each battle; a gold entry still there is a second reply.
    AddOwned(GameDocument::Instance().GetItems, kGoldEntryId, entry);
}

} // namespace Varnel::Web
