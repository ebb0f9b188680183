// The player record: goods and progress as the backend last reported them. Screens read and observe it;
// only backend replies change it.
#pragma once

#include "core/Observable.h"
#include "core/Singleton.h"
#include "core/Subscription.h"
#include "game/state/ELoginType.h"

#include <cstdint>
#include <string>

namespace Varnel {

class DataManager : public Core::Singleton<DataManager> {
public:
    class User {
    public:
        // Starts with every value at its initial value, and keeps the hero item's equipment in step with
        // `weapon` and `armor` from then on.
        User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;

        ELoginType elogintype = ELoginType::None;
        std::string version;
        Core::Observable<std::string> token;
        Core::Observable<std::int64_t> score{0};
        Core::Observable<std::int64_t> gold{0};
        Core::Observable<int> diamond{0};
        Core::Observable<int> stage{0};
        Core::Observable<int> infinitystage{0};
        Core::Observable<int> infinityticket{0};
        Core::Observable<int> hp{0};
        Core::Observable<int> atk{0};
        Core::Observable<int> mode{0};
        // Inventory ids of the equipped items; 0 = none.
        Core::Observable<std::int64_t> weapon{0};
        Core::Observable<std::int64_t> armor{0};
        // Buff end times in milliseconds since 1970-01-01 00:00 UTC; 0 = no buff.
        Core::Observable<std::int64_t> atktime{0};
        Core::Observable<std::int64_t> hptime{0};
        // Non-zero: no banner and no interstitial advertisements.
        Core::Observable<int> admove{0};
        // Leaderboard rank from 1; 0 = not ranked.
        Core::Observable<int> rank{0};
        Core::Observable<int> bonusdiamond{0};
        // Rewarded videos the backend still pays today (UTC); -1 = not told, so every ad is offered.
        Core::Observable<int> adsleft{-1};
        // The UTC day (days since 1970-01-01) `adsleft` was told for; a new day pays anew.
        std::int64_t adsleftday = 0;

    private:
        Core::SubscriptionBag _subscriptions;
    };

    User USER;

protected:
    DataManager() = default;
};

} // namespace Varnel
