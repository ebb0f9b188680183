/*
 * Carries an event from SendEvent to its reply handler or to a failure report. SendEvent packs the
 * request and its callbacks into one shared Attempt, Send hands a copy of the request to the
 * backend, and the reply goes either through Guarded to the handler or to Failed. Failed may renew
 * the session and send again; otherwise it builds the report that NetworkViews passes on. The
 * readers below throw ReplyFormatError, which Guarded turns into a faulty reply.
 */
#include "game/net/NetworkBase.h"

#include "core/Log.h"
#include "game/net/RetryPolicy.h"
#include "game/net/Session.h"
#include "game/net/UserDataLoad.h"
#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "tables/TableManager.h"

#include <chrono>
#include <limits>
#include <utility>

namespace Varnel::Web {

namespace {

// A function-local static is built on first use, so registering a refresh does not depend on the
// initialisation order of other files' globals.
std::function<void()>& HeroInfoRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

NetworkViews::FailureReporter& Reporter() {
    static NetworkViews::FailureReporter reporter;
    return reporter;
}

// Whole days since 1970-01-01 UTC, with the remainder cut off: 172,799 seconds after the epoch is
// still day 1, one second later is day 2.
std::int64_t UtcDay() {
    using namespace std::chrono;
    return duration_cast<days>(system_clock::now().time_since_epoch()).count();
}

// Being noreturn, it lets the readers dereference their value right after the check that calls it.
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

void NetworkViews::SetFailureReporter(FailureReporter reporter) {
    Reporter() = std::move(reporter);
}

void NetworkViews::ReportFailure(EventFailureReport report) {
    // Logged first, because the report is moved into the reporter below.
    Core::LogError("event \"" + report.EventKey + "\" failed (" + FailureName(report.Failure) +
                   "): " + report.Detail);
    // The reporter takes over Retry and GiveUp along with the report, so the early return keeps
    // GiveUp from also running here.
    if (auto reporter = Reporter()) {
        reporter(std::move(report));
        return;
    }
    if (report.GiveUp) report.GiveUp();
}

// Held through a pointer to const, so the backend callback, the session renewal, Retry and GiveUp
// share one unchanging request, and its id, for as long as one of them still needs it.
struct NetworkBase::Attempt {
    LogEventRequest request;
    bool loadingImage = false;
    ReplyHandler handler;
    std::function<void()> failed;
};

void NetworkBase::SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler) {
    SendEvent(std::move(request), loadingImage, std::move(handler), {});
}

void NetworkBase::SendEvent(LogEventRequest request, bool loadingImage, ReplyHandler handler,
                            std::function<void()> failed) {
    // Given here, not by the backend, so a Retry the player presses later sends the same id.
    if (request.RequestId.empty()) request.RequestId = RequestIds::Shared().Next();
    auto attempt = std::make_shared<const Attempt>(
        Attempt{std::move(request), loadingImage, std::move(handler), std::move(failed)});
    Send(std::move(attempt), /*renewed=*/false);
}

// `renewed` tells whether a session renewal was already spent on this event. It travels with the
// reply into Failed, which renews only while it is false.
void NetworkBase::Send(std::shared_ptr<const Attempt> attempt, bool renewed) {
    if (attempt->loadingImage) GameDocument::Instance().ShowLoadingImage();
    // A copy, because the attempt must keep its request intact for a later resend.
    LogEventRequest request = attempt->request;
    Backend::Get()->LogEvent(std::move(request), [attempt, renewed](const LogEventResponse& response) {
        // One show/hide for every event: the first reply hides the image even while another event waits.
        if (attempt->loadingImage) GameDocument::Instance().HideLoadingImage();
        if (response.HasErrors) {
            // An error reply that names no failure kind counts as Faulty, so a report does not go
            // out with None.
            Failed(attempt, renewed, response.Failure == EFailure::None ? EFailure::Faulty : response.Failure,
                   response);
            return;
        }
        if (!Guarded(attempt->request.EventKey, [&] { attempt->handler(response); })) {
            // The copy keeps the reply's Code and changes only the text. Whatever the handler
            // applied before it stopped is not undone.
            LogEventResponse broken = response;
            broken.Error = "the reply breaks its format";
            Failed(attempt, renewed, EFailure::Faulty, broken);
        }
    });
}

void NetworkBase::Failed(const std::shared_ptr<const Attempt>& attempt, bool renewed, EFailure failure,
                         const LogEventResponse& response) {
    if (failure == EFailure::SessionEnded && !renewed) {
        // Signed in again, the event goes once more with its id; a second refusal of the session stands.
        if (attempt->loadingImage) GameDocument::Instance().ShowLoadingImage();
        // The response is captured by value because the reference ends with the backend's
        // callback. If the renewal fails, its result becomes the failure kind while Code and
        // Detail still come from the first reply. Passing true for `renewed` means that even a
        // SessionEnded result cannot start another renewal.
        Session::Renew([attempt, response](EFailure result) {
            if (attempt->loadingImage) GameDocument::Instance().HideLoadingImage();
            if (result == EFailure::None) {
                Send(attempt, /*renewed=*/true);
                return;
            }
            Failed(attempt, /*renewed=*/true, result, response);
        });
        return;
    }
    const std::string& key = attempt->request.EventKey;
    // For these three events, a refusal whose text contains "advertisement" (case matters) sets
    // today's remaining count to 0, stamped with the UTC day it holds for.
    if (failure == EFailure::Refused && (key == "setbuff" || key == "rewardgold" || key == "RewardTicket") &&
        response.Error.find("advertisement") != std::string::npos) {
        DataManager::Instance().USER.adsleftday = UtcDay();
        DataManager::Instance().USER.adsleft.SetValue(0);
    }
    EventFailureReport report;
    report.Failure = failure;
    report.EventKey = attempt->request.EventKey;
    report.Code = response.Code;
    report.Detail = response.Error;
    // Retry passes `renewed` on as it stands: an event already resent after a renewal does not get
    // a second one through Retry, while one that has not been renewed still may.
    if (failure == EFailure::Unavailable) report.Retry = [attempt, renewed] { Send(attempt, renewed); };
    // Giving up on "getItem" runs only its `failed` callback; other events also reload the user
    // data afterwards.
    const bool resync = attempt->request.EventKey != "getItem";
    report.GiveUp = [attempt, resync] {
        if (attempt->failed) attempt->failed();
        // What the server holds is what the screens show from now on; a reload that fails says nothing.
        if (resync) UserDataLoad::Reload();
    };
    NetworkViews::ReportFailure(std::move(report));
}

// A format error in the goods or in the advertisement count skips `complete`. The goods are
// applied first, so a bad count leaves them in place.
void NetworkBase::SendGoodsEvent(LogEventRequest request, bool loadingImage, std::function<void()> complete) {
    SendEvent(std::move(request), loadingImage,
              [complete = std::move(complete)](const LogEventResponse& response) {
                  const JSONNode script = ParseScript(response);
                  ApplyGoods(script);
                  ApplyAdsLeft(script);
                  if (complete) complete();
              });
}

// Only these two exception types mean a broken reply; others pass through to the caller.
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

// The reference points into `node`, so callers keep the parsed script in a local variable for as
// long as they use its members.
const JSONNode& NetworkBase::Require(const JSONNode& node, std::string_view name) {
    const JSONNode* member = VarnelJSON::Member(node, name);
    if (!member) Stop(name, "is missing");
    return *member;
}

// The width in the message comes from the type: a 4-byte Int reports "32 bits".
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

// The template bodies live in this file, so other files can link only against the widths
// instantiated here. A further integer type needs its own line.
template std::int32_t NetworkBase::ReadText<std::int32_t>(const JSONNode&, std::string_view);
template std::int64_t NetworkBase::ReadText<std::int64_t>(const JSONNode&, std::string_view);
template std::int32_t NetworkBase::ReadSerialised<std::int32_t>(const JSONNode&, std::string_view);
template std::int64_t NetworkBase::ReadSerialised<std::int64_t>(const JSONNode&, std::string_view);

// The type test must come first: get_ref throws nlohmann's own type error on a node that is not a
// string, and Guarded does not catch that.
bool NetworkBase::IsUndefined(const JSONNode& node) {
    return node.is_string() && node.get_ref<const std::string&>() == "undefined";
}

// The pointers refer into `node` and are valid only while it lives unchanged.
std::vector<const JSONNode*> NetworkBase::Entries(const JSONNode& node, std::string_view name) {
    auto entries = VarnelJSON::Elements(node);
    if (!entries) Stop(name, "is neither a list nor an object of entries");
    return std::move(*entries);
}

// A first entry with rank 0 gives 1, and rank 41 gives 42. The largest 32-bit value is refused
// because adding one would overflow a signed int.
int NetworkBase::ReadFirstRank(const JSONNode& rankNode) {
    const auto data = Entries(Require(rankNode, "data"), "data");
    if (data.empty()) Stop("data", "holds no leaderboard entry");
    const int rank = ReadText<std::int32_t>(*data.front(), "rank");
    // Counted from 0 by the service; one more would not fit.
    if (rank == std::numeric_limits<std::int32_t>::max()) Stop("rank", "is too large to count from 1");
    return rank + 1;
}

// A table that is not loaded and an unknown key both leave `row` null and end in the same error.
// Copying the row keeps an item's owned values out of the shared table.
std::shared_ptr<ItemTable::Data> NetworkBase::CopyRow(int key) {
    const auto& table = TableManager::Instance().ItemTable;
    const auto row = table ? table->Get(key) : nullptr;
    if (!row) throw ReplyFormatError("item key " + std::to_string(key) + " is not in the item table");
    return std::make_shared<ItemTable::Data>(*row);
}

std::shared_ptr<ItemTable::Data> NetworkBase::MakeOwnedItem(int key, const JSONNode& entry) {
    auto item = CopyRow(key);
    // Converts from the ordered node type to plain nlohmann::json, whose objects sort their
    // members by name, so document order is lost here.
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

// The first name present wins and ends the loop, so "ADSLEFT" is not looked at when "adsleft"
// exists. Zero is a valid count; a negative or unreadable one stops the handling before the day or
// count changes.
void NetworkBase::ApplyAdsLeft(const JSONNode& script) {
    for (const char* name : {"adsleft", "ADSLEFT"}) {
        const JSONNode* member = VarnelJSON::Member(script, name);
        if (member == nullptr) continue;
        const auto left = VarnelJSON::TextValue<std::int32_t>(*member);
        if (!left || *left < 0) Stop(name, "is not a count of advertisements");
        auto& user = DataManager::Instance().USER;
        user.adsleftday = UtcDay();
        user.adsleft.SetValue(*left);
        return;
    }
}

// A missing member is normal and returns quietly, but a member that SetGoods rejects breaks the
// format.
void NetworkBase::ApplyGoods(const JSONNode& script) {
    const JSONNode* goods = VarnelJSON::Member(script, "GOODS");
    if (!goods) return;
    if (!GameDocument::Instance().SetGoods(*goods)) Stop("GOODS", "holds an entry that is not a goods entry");
}

} // namespace Varnel::Web
