// A backend for tests: it records every request and answers with the replies a test has scripted, which
// may be errors, replies that break the format, or replies held back until the test releases them. Replies
// reach the game through the main-thread dispatcher, so a test pumps it to deliver them.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "game/net/IBackend.h"
#include "game/net/LeaderboardData.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Varnel::Web {

class ScriptedBackend final : public IBackend {
public:
    using Reply = std::variant<AuthenticationResponse, LogEventResponse, LeaderboardDataResponse>;

    enum class ERequestKind { DeviceAuthentication, GameServicesConnect, LogEvent, LeaderboardData };
    struct SentRequest {
        ERequestKind Kind = ERequestKind::LogEvent;
        LogEventRequest Event;
        GameServicesConnectRequest Connect;
        LeaderboardDataRequest Leaderboard;
    };

    // The dispatcher must outlive the backend.
    explicit ScriptedBackend(Core::MainThreadDispatcher& dispatcher);

    // Scripted replies are used once each, in the order given, per kind of request (per key for log
    // events). A held reply waits for Release; a request with no reply scripted waits for Answer.
    void ScriptDeviceAuthentication(AuthenticationResponse reply, bool held = false);
    void ScriptGameServicesConnect(AuthenticationResponse reply, bool held = false);
    void ScriptEvent(const std::string& eventKey, LogEventResponse reply, bool held = false);
    void ScriptLeaderboard(LeaderboardDataResponse reply, bool held = false);

    // Replies to script.
    static LogEventResponse Success(const JSONNode& script);
    // Script data as given, JSON or not.
    static LogEventResponse SuccessText(std::string scriptText);
    // An error reply with the server's error code `error` ("refused", "unreachable", "token_expired",
    // "account_suspended", ...), which also gives its kind of failure.
    static LogEventResponse Error(std::string error = "refused");
    static AuthenticationResponse Authenticated(std::string token, bool newPlayer, std::string version);

    // Requests in the order they were sent.
    const std::vector<SentRequest>& Sent() const { return _sent; }
    // The key and attributes of every log event sent, in order.
    std::vector<LogEventRequest> SentEvents() const;

    // Requests whose reply has not been delivered yet, oldest first.
    std::size_t WaitingCount() const { return _waiting.size(); }
    // Delivers the held reply of the index-th waiting request; throws std::logic_error if it has none.
    void Release(std::size_t index = 0);
    // Delivers every held reply, oldest first; requests without a reply keep waiting.
    void ReleaseAll();
    // Answers the index-th waiting request; a reply of another kind of request throws std::logic_error
    // when the dispatcher delivers it.
    void Answer(std::size_t index, Reply reply);

    // The availability notice, as the service would raise it.
    void SetAvailability(bool available);

    void DeviceAuthentication(AuthenticationCallback callback) override;
    void GameServicesConnect(GameServicesConnectRequest request, AuthenticationCallback callback) override;
    void LogEvent(LogEventRequest request, LogEventCallback callback) override;
    void LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) override;

private:
    using Deliver = std::function<void(const Reply&)>;
    struct Scripted {
        Reply reply;
        bool held = false;
    };
    struct Waiting {
        std::string channel;
        std::optional<Reply> reply;
        Deliver deliver;
    };

    SentRequest& Record(ERequestKind kind);
    void Script(const std::string& channel, Reply reply, bool held);
    void Receive(const std::string& channel, Deliver deliver);
    void Post(Deliver deliver, Reply reply);

    template <typename Response, typename Callback> static Deliver Typed(Callback callback);

    Core::MainThreadDispatcher& _dispatcher;
    std::map<std::string, std::deque<Scripted>> _scripts;
    std::vector<Waiting> _waiting;
    std::vector<SentRequest> _sent;
};

} // namespace Varnel::Web
