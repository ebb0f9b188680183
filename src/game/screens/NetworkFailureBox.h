// How a failed backend event reaches the player: a refusal says why, an outage offers Retry (and
// retries by itself once the server is back), an ended session that could not be renewed, a suspended
// account or a broken reply each get their own words. Installed once for the whole run.
#pragma once

#include "game/net/NetworkBase.h"

#include <string>

namespace Varnel::UI {

class NetworkFailureBox {
public:
    NetworkFailureBox() = delete;

    // Sets the reporter of the event frame, forgetting failures that waited on an earlier one.
    static void Install();
    // The dialog for one report (what the installed reporter does).
    static void Show(Web::EventFailureReport report);

    // The term that says why the backend refused `eventKey`; `detail` is the server's message.
    static std::string RefusalTerm(const std::string& eventKey, const std::string& detail);
    // The term for a failure of another kind.
    static std::string FailureTerm(Web::EFailure failure);
    // Failures waiting for the player's Retry (or for the server to come back).
    static std::size_t WaitingRetries();
};

} // namespace Varnel::UI
