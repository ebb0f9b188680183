/*
 * Answers backend calls from replies queued in advance. A request is recorded in _sent, then
 * Receive pairs it with the oldest script on its channel and either posts the reply through the
 * dispatcher or parks the request in _waiting. Release, ReleaseAll and Answer finish parked
 * requests later. Callbacks therefore run when the dispatcher runs the posted task, and a reply of
 * the wrong kind is noticed only then.
 */
#include "game/net/ScriptedBackend.h"

#include <stdexcept>
#include <utility>

namespace Varnel::Web {

namespace {

// Log events use their key as channel; the other kinds use names no event key has.
const std::string kDeviceChannel = "<device authentication>";
const std::string kConnectChannel = "<game-services connect>";
const std::string kLeaderboardChannel = "<leaderboard data>";

} // namespace

ScriptedBackend::ScriptedBackend(Core::MainThreadDispatcher& dispatcher) : _dispatcher(dispatcher) {}

void ScriptedBackend::ScriptDeviceAuthentication(AuthenticationResponse reply, bool held) {
    Script(kDeviceChannel, std::move(reply), held);
}
void ScriptedBackend::ScriptGameServicesConnect(AuthenticationResponse reply, bool held) {
    Script(kConnectChannel, std::move(reply), held);
}
void ScriptedBackend::ScriptEvent(const std::string& eventKey, LogEventResponse reply, bool held) {
    Script(eventKey, std::move(reply), held);
}
void ScriptedBackend::ScriptLeaderboard(LeaderboardDataResponse reply, bool held) {
    Script(kLeaderboardChannel, std::move(reply), held);
}

LogEventResponse ScriptedBackend::Success(const JSONNode& script) {
    return SuccessText(script.dump());
}

// The text is not checked here, so malformed JSON can be delivered too and reaches the reply
// handler as it stands.
LogEventResponse ScriptedBackend::SuccessText(std::string scriptText) {
    LogEventResponse response;
    response.ScriptData = std::move(scriptText);
    return response;
}

// One string serves as both the error text and the code, and the failure kind is derived from it.
LogEventResponse ScriptedBackend::Error(std::string error) {
    const EFailure failure = FailureForCode(error);
    return LogEventResponse{
        .HasErrors = true, .Error = error, .ScriptData = {}, .Failure = failure, .Code = error};
}

// The version travels as serialised script data: "12" becomes {"version":"12"}.
AuthenticationResponse ScriptedBackend::Authenticated(std::string token, bool newPlayer,
                                                      std::string version) {
    return AuthenticationResponse{.HasErrors = false,
                                  .Error = {},
                                  .NewPlayer = newPlayer,
                                  .AuthToken = std::move(token),
                                  .ScriptData = JSONNode{{"version", std::move(version)}}.dump(),
                                  .Failure = EFailure::None,
                                  .Code = {}};
}

// Returns copies in sending order, leaving out sign-ins and leaderboard requests.
std::vector<LogEventRequest> ScriptedBackend::SentEvents() const {
    std::vector<LogEventRequest> events;
    for (const auto& sent : _sent) {
        if (sent.Kind == ERequestKind::LogEvent) events.push_back(sent.Event);
    }
    return events;
}

// `index` counts all waiting requests, including those without a reply, which cannot be released.
// Erasing shifts later ones down: after releasing place 0, the request at place 1 is at place 0.
void ScriptedBackend::Release(std::size_t index) {
    if (index >= _waiting.size() || !_waiting[index].reply) {
        throw std::logic_error("ScriptedBackend::Release: no held reply at that place");
    }
    Waiting waiting = std::move(_waiting[index]);
    _waiting.erase(_waiting.begin() + static_cast<std::ptrdiff_t>(index));
    Post(std::move(waiting.deliver), std::move(*waiting.reply));
}

// After a release the index stays put, because the next request has moved into that place. For
// held, unscripted, held, it releases at 0, steps over the unscripted one, then releases at 1. The
// unscripted request goes on waiting for Answer.
void ScriptedBackend::ReleaseAll() {
    for (std::size_t index = 0; index < _waiting.size();) {
        if (_waiting[index].reply) {
            Release(index);
        } else {
            ++index;
        }
    }
}

// Works for both sorts of waiting request; if a held reply was scripted, it is dropped in favour
// of the one given here.
void ScriptedBackend::Answer(std::size_t index, Reply reply) {
    if (index >= _waiting.size())
        throw std::logic_error("ScriptedBackend::Answer: no request waits at that place");
    Waiting waiting = std::move(_waiting[index]);
    _waiting.erase(_waiting.begin() + static_cast<std::ptrdiff_t>(index));
    Post(std::move(waiting.deliver), std::move(reply));
}

void ScriptedBackend::SetAvailability(bool available) {
    PostAvailable(_dispatcher, available);
}

// Wraps a typed callback so that requests of different kinds can share one queue. The kind is
// checked before the callback, so a mismatch throws even when the callback is empty.
template <typename Response, typename Callback>
ScriptedBackend::Deliver ScriptedBackend::Typed(Callback callback) {
    return [callback = std::move(callback)](const Reply& reply) {
        const auto* typed = std::get_if<Response>(&reply);
        if (!typed)
            throw std::logic_error("ScriptedBackend: the scripted reply is of another kind of request");
        if (callback) callback(*typed);
    };
}

void ScriptedBackend::DeviceAuthentication(AuthenticationCallback callback) {
    Record(ERequestKind::DeviceAuthentication);
    Receive(kDeviceChannel, Typed<AuthenticationResponse>(std::move(callback)));
}

void ScriptedBackend::GameServicesConnect(GameServicesConnectRequest request,
                                          AuthenticationCallback callback) {
    Record(ERequestKind::GameServicesConnect).Connect = std::move(request);
    Receive(kConnectChannel, Typed<AuthenticationResponse>(std::move(callback)));
}

void ScriptedBackend::LogEvent(LogEventRequest request, LogEventCallback callback) {
    // Copied before the request is moved into the record, since Receive still needs the key.
    const std::string channel = request.EventKey;
    Record(ERequestKind::LogEvent).Event = std::move(request);
    Receive(channel, Typed<LogEventResponse>(std::move(callback)));
}

void ScriptedBackend::LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) {
    Record(ERequestKind::LeaderboardData).Leaderboard = std::move(request);
    Receive(kLeaderboardChannel, Typed<LeaderboardDataResponse>(std::move(callback)));
}

// Callers fill in the returned record at once, before another request can add to _sent.
ScriptedBackend::SentRequest& ScriptedBackend::Record(ERequestKind kind) {
    SentRequest& sent = _sent.emplace_back();
    sent.Kind = kind;
    return sent;
}

// Replies for one channel queue up and are used oldest first. A request that is already waiting
// does not pick up a reply scripted later; it needs Answer.
void ScriptedBackend::Script(const std::string& channel, Reply reply, bool held) {
    _scripts[channel].push_back(Scripted{std::move(reply), held});
}

// An unscripted request waits with no reply, a held one waits with its reply, and the rest are
// posted at once. _waiting keeps the order in which requests came in, which is what the indexes of
// Release and Answer refer to.
void ScriptedBackend::Receive(const std::string& channel, Deliver deliver) {
    auto found = _scripts.find(channel);
    if (found == _scripts.end() || found->second.empty()) {
        _waiting.push_back(Waiting{channel, std::nullopt, std::move(deliver)});
        return;
    }
    Scripted scripted = std::move(found->second.front());
    found->second.pop_front();
    if (scripted.held) {
        _waiting.push_back(Waiting{channel, std::move(scripted.reply), std::move(deliver)});
        return;
    }
    Post(std::move(deliver), std::move(scripted.reply));
}

// The posted task owns both the callback and the reply, so neither depends on the queues they came
// from.
void ScriptedBackend::Post(Deliver deliver, Reply reply) {
    // Never inside the request: a reply always arrives after SendPacket has returned.
    _dispatcher.Post([deliver = std::move(deliver), reply = std::move(reply)] { deliver(reply); });
}

} // namespace Varnel::Web
