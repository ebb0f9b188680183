// The frame every event class shares: sending a log event with the loading image, the error test of its
// reply, and the readers that stop a reply's handling at the first member that is missing or does not
// convert (what was applied before it stays).
#pragma once

#include "game/net/IBackend.h"
#include "game/net/JSONNode.h"
#include "game/state/GameDocument.h"
#include "tables/ItemTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel::Web {

// A reply that breaks its format; its handling stops where this is raised.
class ReplyFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed event as the player is to learn of it, once retries and a renewed session did not help.
struct EventFailureReport {
    EFailure Failure = EFailure::Faulty;
    std::string EventKey;
    // The server's error code and its words for people (which the game does not show).
    std::string Code;
    std::string Detail;
    // Set when sending the same event again (with the same request id) may succeed.
    std::function<void()> Retry;
    // The player let it go: the waiting screen gives up on it.
    std::function<void()> GiveUp;
};

// Screens that replies refresh directly, and the dialog that reports failures. The UI registers them;
// until then there is nothing to refresh, and a failure gives up at once.
class NetworkViews {
public:
    NetworkViews() = delete;

    // DoRefresh() then DoRefreshText() on the first "HeroInfo" element of "SceneMain".
    static void SetHeroInfoRefresh(std::function<void()> refresh);
    static void RefreshHeroInfo();

    using FailureReporter = std::function<void(EventFailureReport)>;
    static void SetFailureReporter(FailureReporter reporter);
    static void ReportFailure(EventFailureReport report);
};

class NetworkBase {
protected:
    using ReplyHandler = std::function<void(const LogEventResponse&)>;

    // Hidden by each event class's own SendPacket.
    static void SendPacket() {}

    struct Attempt;
    static void Send(std::shared_ptr<const Attempt> attempt, bool renewed);
    static void Failed(const std::shared_ptr<const Attempt>& attempt, bool renewed, EFailure failure,
                       const LogEventResponse& response);

    // Shows the loading image when asked, sends the request with a request id of its own, and on its
    // reply hides the image again; `handler` runs on a sound reply. A failure reaches the player through
    // NetworkViews::ReportFailure: a session that ended is renewed and the event sent once more; an
    // unavailable server offers Retry, which sends the same request id again. A reply that breaks its
    // format (a ReplyFormatError or ItemDataError from `handler`) is reported too. An error changes
    // nothing of the player's state; after the player lets a failure go, the state is loaded again, so
    // the screens show what the server holds.
    static void SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler);
    // The same, and `failed` runs (instead of the handler's completion) once the player lets it go.
    static void SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler,
                          std::function<void()> failed);
    // An event whose reply carries only "GOODS": apply them, then `complete`.
    static void SendGoodsEvent(LogEventRequest request, bool loadingImage, std::function<void()> complete);
    // Runs `handling`, ending it at a reply that breaks its format; `what` names it in the error log.
    // False when the handling stopped there.
    static bool Guarded(std::string_view what, const std::function<void()>& handling);

    // The script data as an object; anything else breaks the format.
    static JSONNode ParseScript(const LogEventResponse& response);
    static const JSONNode& Require(const JSONNode& node, std::string_view name);
    template <typename Int> static Int ReadText(const JSONNode& node, std::string_view name);
    template <typename Int> static Int ReadSerialised(const JSONNode& node, std::string_view name);
    // The text "undefined", in place of what an event would have granted.
    static bool IsUndefined(const JSONNode& node);
    // The entries of an array, or the member values of an object.
    static std::vector<const JSONNode*> Entries(const JSONNode& node, std::string_view name);
    // rank of the first leaderboard entry in node["data"], plus one.
    static int ReadFirstRank(const JSONNode& rankNode);

    // A new owned item: a copy of the item-table row `key`, filled from the entry.
    static std::shared_ptr<ItemTable::Data> MakeOwnedItem(int key, const JSONNode& entry);
    static std::shared_ptr<ItemTable::Data> MakeOwnedItem(const JSONNode& entry);
    // A new copy of the item-table row `key` with no owned values.
    static std::shared_ptr<ItemTable::Data> CopyRow(int key);
    // Adds under the item's id; an id the map already holds breaks the format.
    static void AddOwned(GameDocument::ItemMap& map, std::int64_t id,
                         const std::shared_ptr<ItemTable::Data>& item);
    // SetGoods on the member "GOODS"; a reply without it changes nothing.
    static void ApplyGoods(const JSONNode& script);
    // The rewarded videos left today, from "adsleft" (getItem) or "ADSLEFT" (an ad reward's reply); a
    // backend that sends neither leaves the count as it was.
    static void ApplyAdsLeft(const JSONNode& script);
};

} // namespace Varnel::Web
