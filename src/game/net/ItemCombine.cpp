/*
 * Asks the backend to merge two owned items and mirrors the answer in the client's UserItems. The
 * reply handler runs under NetworkBase's guard, so a format error thrown partway ends it there and
 * is reported as a faulty reply, with the changes made so far kept.
 */
#include "game/net/ItemCombine.h"

#include "game/net/VarnelJSON.h"

namespace Varnel::Web {

void ItemCombine::SendPacket(std::int64_t invenkey1, std::int64_t invenkey2, std::function<void()> complete) {
    LogEventRequest request("itemcombine");
    request.SetEventAttribute("invenkey1", invenkey1);
    request.SetEventAttribute("invenkey2", invenkey2);
    SendEvent(std::move(request), /*loadingImage=*/true,
              [invenkey1, invenkey2, complete = std::move(complete)](const LogEventResponse& response) {
                  const JSONNode script = ParseScript(response);
                  const JSONNode& success = Require(script, "SUCCESS");
                  if (!IsUndefined(success)) {
                      auto& items = GameDocument::Instance().UserItems;
                      // Ownership is looked up when the reply arrives, since the item may have
                      // left the map after sending. The row key is read through this pointer
                      // before Set and Remove touch the map.
                      const auto* source = items.Find(invenkey1);
                      if (!source) throw ReplyFormatError("the dragged item is no longer owned");
                      const auto combined = MakeOwnedItem((*source)->key, success);
                      const std::int64_t combinedId = combined->invenID;
                      // The backend reuses one source's id; an id that is neither is not added.
                      if (items.Contains(combinedId)) items.Set(combinedId, combined);
                      // With keys 7 and 9, a reply id of 7 overwrites item 7 and removes 9; a
                      // reply id of 9 overwrites 9 and removes 7.
                      items.Remove(combinedId == invenkey1 ? invenkey2 : invenkey1);
                      if (complete) complete();
                      NetworkViews::RefreshHeroInfo();
                  }
                  ApplyGoods(script);
                  // Nothing combined: the backend found too little gold. The player hears why.
                  if (IsUndefined(success)) {
                      // Retry and GiveUp stay empty, so dismissing this report neither resends the
                      // event nor reloads the state.
                      EventFailureReport report;
                      report.Failure = EFailure::Refused;
                      report.EventKey = "itemcombine";
                      report.Code = "refused";
                      report.Detail = "not enough gold to combine";
                      NetworkViews::ReportFailure(std::move(report));
                  }
              });
}

} // namespace Varnel::Web
