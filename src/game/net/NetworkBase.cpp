#include "game/net/NetworkBase.h"

#include "core/Log.h"
#include "game/net/VarnelJSON.h"
#include "game/state/GameDocument.h"
#include "tables/TableManager.h"

#include <limits>
#include <utility>

namespace Varnel::Web {

namespace {

std::function<void()>& HeroInfoRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

[[noreturn]] void Stop(std::string_view name, std::string_view why) {
    throw ReplyFormatError("member \"" + std::string(name) + "\" " + std::string(why));
}

} // namespace

void NetworkViews::SetHeroInfoRefresh(std::function<void()> refresh) {
    HeroInfoRefresh() = std::move(refresh);
}

void NetworkViews::RefreshHeroInfo() {
    // A copy: the refresh may register another one while it runs.
    if (auto refresh = HeroInfoRefresh()) refresh();
}

void NetworkBase::SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler) {
    SendEvent(std::move(request), loadingImage, std::move(handler), {});
}

void NetworkBase::SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler,
                            std::function<void()> failed) {
    if (loadingImage) GameDocument::Instance().ShowLoadingImage();
    std::string key = request.EventKey;
    Backend::Get()->LogEvent(
        std::move(request),
        [key = std::move(key), loadingImage, handler = std::move(handler),
         failed = std::move(failed)](const LogEventResponse& response) {
            // One show/hide for every event: the first reply hides the image even while another event waits.
            if (loadingImage) GameDocument::Instance().HideLoadingImage();
            const bool handled = !response.HasErrors && Guarded(key, [&] { handler(response); });
            if (!handled && failed) failed();
        });
}

void NetworkBase::SendGoodsEvent(LogEventRequest request, bool loadingImage, std::function<void()> complete) {
    SendEvent(std::move(request), loadingImage,
              [complete = std::move(complete)](const LogEventResponse& response) {
                  ApplyGoods(ParseScript(response));
                  if (complete) complete();
              });
}

bool NetworkBase::Guarded(std::string_view what, const std::function<void()>& handling) {
    try {
        handling();
        return true;
    } catch (const ReplyFormatError& error) {
        Core::LogError("reply to \"" + std::string(what) + "\" stops: " + error.what());
    } catch (const ItemDataError& error) {
        Core::LogError("reply to \"" + std::string(what) + "\" stops: " + error.what());
    }
    return false;
}

JSONNode NetworkBase::ParseScript(const LogEventResponse& response) {
    JSONNode script = VarnelJSON::Read(response.ScriptData);
    if (!script.is_object()) throw ReplyFormatError("the script data is not a JSON object");
    return script;
}

const JSONNode& NetworkBase::Require(const JSONNode& node, std::string_view name) {
    const JSONNode* member = VarnelJSON::Member(node, name);
    if (!member) Stop(name, "is missing");
    return *member;
}

template <typename Int> Int NetworkBase::ReadText(const JSONNode& node, std::string_view name) {
    const auto value = VarnelJSON::TextValue<Int>(Require(node, name));
    if (!value) Stop(name, "is not a decimal integer of " + std::to_string(sizeof(Int) * 8) + " bits");
    return *value;
}

template <typename Int> Int NetworkBase::ReadSerialised(const JSONNode& node, std::string_view name) {
    const auto value = VarnelJSON::SerialisedValue<Int>(Require(node, name));
    if (!value) Stop(name, "is not a JSON integer of " + std::to_string(sizeof(Int) * 8) + " bits");
    return *value;
}

template std::int32_t NetworkBase::ReadText<std::int32_t>(const JSONNode&, std::string_view);
template std::int64_t NetworkBase::ReadText<std::int64_t>(const JSONNode&, std::string_view);
template std::int32_t NetworkBase::ReadSerialised<std::int32_t>(const JSONNode&, std::string_view);
template std::int64_t NetworkBase::ReadSerialised<std::int64_t>(const JSONNode&, std::string_view);

bool NetworkBase::IsUndefined(const JSONNode& node) {
    return node.is_string() && node.get_ref<const std::string&>() == "undefined";
}

std::vector<const JSONNode*> NetworkBase::Entries(const JSONNode& node, std::string_view name) {
    auto entries = VarnelJSON::Elements(node);
    if (!entries) Stop(name, "is neither a list nor an object of entries");
    return std::move(*entries);
}

int NetworkBase::ReadFirstRank(const JSONNode& rankNode) {
    const auto data = Entries(Require(rankNode, "data"), "data");
    if (data.empty()) Stop("data", "holds no leaderboard entry");
    const int rank = ReadText<std::int32_t>(*data.front(), "rank");
    // Counted from 0 by the service; one more would not fit.
    if (rank == std::numeric_limits<std::int32_t>::max()) Stop("rank", "is too large to count from 1");
    return rank + 1;
}

std::shared_ptr<ItemTable::Data> NetworkBase::CopyRow(int key) {
    const auto& table = TableManager::Instance().ItemTable;
    const auto row = table ? table->Get(key) : nullptr;
    if (!row) throw ReplyFormatError("item key " + std::to_string(key) + " is not in the item table");
    return std::make_shared<ItemTable::Data>(*row);
}

std::shared_ptr<ItemTable::Data> NetworkBase::MakeOwnedItem(int key, const JSONNode& entry) {
    auto item = CopyRow(key);
    item->SetData(nlohmann::json(entry));
    return item;
}

std::shared_ptr<ItemTable::Data> NetworkBase::MakeOwnedItem(const JSONNode& entry) {
    return MakeOwnedItem(ReadSerialised<std::int32_t>(entry, "itemkey"), entry);
}

void NetworkBase::AddOwned(GameDocument::ItemMap& map, std::int64_t id,
                           const std::shared_ptr<ItemTable::Data>& item) {
    if (!map.Add(id, item)) throw ReplyFormatError("inventory id " + std::to_string(id) + " is already held");
}

void NetworkBase::ApplyGoods(const JSONNode& script) {
    const JSONNode* goods = VarnelJSON::Member(script, "GOODS");
    if (!goods) return;
    if (!GameDocument::Instance().SetGoods(*goods)) Stop("GOODS", "holds an entry that is not a goods entry");
}

} // namespace Varnel::Web
