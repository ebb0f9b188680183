#include "game/net/UserDataLoad.h"

#include "game/net/RetryPolicy.h"
#include "game/net/VarnelJSON.h"
#include "game/state/DataManager.h"

namespace Varnel::Web {

namespace {

constexpr int kFirstInfinityFloor = 1;

} // namespace

void UserDataLoad::GetUserInfo(std::function<void()> complete) {
    GetUserInfo(std::move(complete), {});
}

void UserDataLoad::GetUserInfo(std::function<void()> complete, std::function<void()> failed) {
    SendEvent(
        LogEventRequest("getItem"), /*loadingImage=*/false,
        [complete = std::move(complete)](const LogEventResponse& response) {
            ApplyReply(response, complete);
        },
        std::move(failed));
}

void UserDataLoad::Reload() {
    // A battle under way keeps the items it fights with; its own end brings the state up to date.
    if (GameDocument::Instance().IsBattle.Value()) return;
    LogEventRequest request("getItem");
    request.RequestId = RequestIds::Shared().Next();
    Backend::Get()->LogEvent(std::move(request), [](const LogEventResponse& response) {
        if (response.HasErrors) return;
        Guarded("getItem", [&] { ApplyReply(response, {}); });
    });
}

// `applied` turns true only after ApplyItem has returned, so an entry abandoned midway gives
// false.
bool UserDataLoad::Setitems(const JSONNode& item) {
    bool applied = false;
    Guarded("getItem", [&] {
        ApplyItem(item);
        applied = true;
    });
    return applied;
}

void UserDataLoad::ApplyItem(const JSONNode& item) {
    const int key = ReadSerialised<std::int32_t>(item, "itemkey");
    auto& user = DataManager::Instance().USER;
    switch (key) {
    case kTicketItemKey:
        // The count is read before SetValue is called, so a count that fails to convert leaves the
        // currency as it was.
        user.infinityticket.SetValue(ReadSerialised<std::int32_t>(item, "count"));
        return;
    case kDiamondItemKey:
        user.diamond.SetValue(ReadSerialised<std::int32_t>(item, "count"));
        return;
    case kGoldItemKey:
        user.gold.SetValue(ReadSerialised<std::int64_t>(item, "count"));
        return;
    default: {
        // The record is complete before it joins UserItems, so an entry that fails to build adds
        // nothing.
        const auto owned = MakeOwnedItem(key, item);
        AddOwned(GameDocument::Instance().UserItems, owned->invenID, owned);
    }
    }
}

void UserDataLoad::ApplyReply(const LogEventResponse& response, const std::function<void()>& complete) {
    const JSONNode script = ParseScript(response);
    auto& document = GameDocument::Instance();
    auto& user = DataManager::Instance().USER;
    document.UserItems.Clear();
    // No "item" means no entries.
    if (const JSONNode* items = VarnelJSON::Member(script, "item")) {
        for (const JSONNode* entry : Entries(*items, "item"))
            ApplyItem(*entry);
    }
    user.hp.SetValue(ReadText<std::int32_t>(script, "hp"));
    user.atk.SetValue(ReadText<std::int32_t>(script, "atk"));
    user.mode.SetValue(ReadText<std::int32_t>(script, "mode"));
    user.stage.SetValue(ReadText<std::int32_t>(script, "stage"));
    user.infinitystage.SetValue(ReadText<std::int32_t>(script, "infinitystage"));
    const std::int64_t weapon = ReadText<std::int64_t>(script, "weapon");
    user.weapon.SetValue(weapon);
    // The record copies a changed id into the hero item. An id equal to the one already held changes
    // nothing, yet the hero item was just made anew, so it gets the id here.
    const auto hero = document.GetHero();
    if (hero && weapon != 0) hero->weaponInvenid = weapon;
    const std::int64_t armor = ReadText<std::int64_t>(script, "armor");
    user.armor.SetValue(armor);
    if (hero && armor != 0) hero->armorInvenid = armor;
    user.atktime.SetValue(ReadText<std::int64_t>(script, "atktime"));
    user.hptime.SetValue(ReadText<std::int64_t>(script, "hptime"));
    user.admove.SetValue(ReadText<std::int32_t>(script, "initpayment"));
    user.bonusdiamond.SetValue(ReadText<std::int32_t>(script, "bonusdiamond"));
    // A player still on the first floor has no rank, and "rank" is not read.
    if (user.infinitystage.Value() != kFirstInfinityFloor) {
        user.rank.SetValue(ReadFirstRank(Require(script, "rank")));
    } else {
        user.rank.SetValue(0);
    }
    ApplyAdsLeft(script);
    if (complete) complete();
}

} // namespace Varnel::Web
