// Signs in again when the backend says the session ended (a revoked or expired token), once for every
// request that found out at the same time; each of them is then sent again. The login manager supplies
// how: by the same device, or by the same game-services account.
#pragma once

#include "game/net/EventFailure.h"

#include <functional>

namespace Varnel::Web {

class Session {
public:
    Session() = delete;

    // Receives the outcome of one sign-in: EFailure::None when it succeeded.
    using Done = std::function<void(EFailure)>;
    using Renewer = std::function<void(Done)>;

    // Main thread. Null: a session cannot be renewed, and every renewal fails as SessionEnded.
    static void SetRenewer(Renewer renewer);
    // Main thread. Signs in again, or joins the sign-in already under way; `done` hears its outcome.
    static void Renew(Done done);
    static bool Renewing();
};

} // namespace Varnel::Web
