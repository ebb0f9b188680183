#include "game/net/Session.h"

#include <utility>
#include <vector>

namespace Varnel::Web {

namespace {

struct State {
    Session::Renewer renewer;
    std::vector<Session::Done> waiting;
    bool renewing = false;
};

State& Shared() {
    static State state;
    return state;
}

void Finish(EFailure result) {
    State& state = Shared();
    state.renewing = false;
    // Taken first: a waiter may start a request that needs another renewal.
    auto waiting = std::exchange(state.waiting, {});
    for (auto& done : waiting)
        if (done) done(result);
}

} // namespace

void Session::SetRenewer(Renewer renewer) {
    Shared().renewer = std::move(renewer);
}

bool Session::Renewing() {
    return Shared().renewing;
}

void Session::Renew(Done done) {
    State& state = Shared();
    state.waiting.push_back(std::move(done));
    if (state.renewing) return;
    if (!state.renewer) {
        Finish(EFailure::SessionEnded);
        return;
    }
    state.renewing = true;
    // A copy: the renewer may replace itself while it runs.
    Renewer renewer = state.renewer;
    renewer([](EFailure result) { Finish(result); });
}

} // namespace Varnel::Web
