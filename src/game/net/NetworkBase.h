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

// Screens that replies refresh directly. The UI registers them; until then there is nothing to refresh.
class NetworkViews {
public:
    NetworkViews() = delete;

    // DoRefresh() then DoRefreshText() on the first "HeroInfo" element of "SceneMain".
    static void SetHeroInfoRefresh(std::function<void()> refresh);
    static void RefreshHeroInfo();
};

class NetworkBase {
protected:
    using ReplyHandler = std::function<void(const LogEventResponse&)>;

    // Hidden by each event class's own SendPacket.
    static void SendPacket() {}

    // Shows the loading image when asked, sends the request, and on its reply hides the image again; a
    // reply with the error flag stops there. Otherwise `handler` runs, and a ReplyFormatError or
    // ItemDataError it raises ends the handling quietly for the player.
    static void SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler);
    // The same, and `failed` runs instead when the reply is an error or breaks its format.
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
};

} // namespace Varnel::Web
