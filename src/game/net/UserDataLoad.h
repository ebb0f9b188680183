// The user-data load "getItem": right after sign-in, everything the backend holds about the player fills
// the player record and the owned items. The start scene calls it and changes scene in the completion.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class UserDataLoad : public NetworkBase {
public:
    // Sends "getItem" with no attributes and no loading image. On the reply: the owned items are emptied
    // and refilled from "item" (goods entries set the currencies), then hp, atk, mode, stage,
    // infinitystage, weapon, armor, atktime, hptime, admove ("initpayment") and bonusdiamond are set in
    // that order (items first, so the hero item exists when the equipment reaches it), then the rank, and
    // `complete` runs. An error reply, or one that breaks the format, ends the load there without it.
    static void GetUserInfo(std::function<void()> complete);
    // The same, and `failed` runs once the player lets a failure go.
    static void GetUserInfo(std::function<void()> complete, std::function<void()> failed);
    // Loads the whole state again, quietly: after a failed event the screens then show what the server
    // holds (a ticket it did not spend, a clear it did record). A failure of this load changes nothing.
    static void Reload();

    // Applies one entry of "item". False, changing nothing, when the entry breaks the format, names a key
    // the item table lacks, or carries an inventory id already owned.
    static bool Setitems(const JSONNode& item);

private:
    static void ApplyReply(const LogEventResponse& response, const std::function<void()>& complete);
    static void ApplyItem(const JSONNode& item);
};

} // namespace Varnel::Web
