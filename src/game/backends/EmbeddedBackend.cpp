/*
 * Answers the game's requests by calling the server's service directly on one worker thread. The
 * constructor queues the start first, and because the worker keeps order, a later request finds
 * either a running service or the reason there is none. Each request becomes a job for
 * WithService, which turns a missing service or an exception into a failure reply, and results go
 * back as posts to the main thread. The service, token and device id are used only from the
 * worker's jobs, so they need no lock; the start flag has one because WaitForStart reads it from
 * outside.
 */
#include "game/backends/EmbeddedBackend.h"

#include "core/Log.h"
#include "game/backends/BackendReplies.h"
#include "game/net/ClientIdentity.h"
#include "game/net/LeaderboardData.h"
#include "server/Config.h"
#include "server/Service.h"
#include "server/ServiceError.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/store/StoreFactory.h"

#include <exception>
#include <utility>

namespace Varnel::Web {

namespace {

// The error a reply carries: the service's code and message, never anything of the request.
std::string ErrorText(const std::exception& error) {
    // Casting the pointer gives null for any other exception type instead of throwing. A service
    // error with code "forbidden" and message "no entry" reads "forbidden: no entry"; other
    // exceptions get "internal: " in front.
    if (const auto* service = dynamic_cast<const GameServer::ServiceError*>(&error)) {
        return service->Code() + ": " + service->what();
    }
    return std::string("internal: ") + error.what();
}

// Gives the code apart from the text, because Failure derives the kind of failure from it.
std::string ErrorCode(const std::exception& error) {
    if (const auto* service = dynamic_cast<const GameServer::ServiceError*>(&error)) return service->Code();
    return "internal";
}

AuthenticationResponse Authenticated(const GameServer::AuthReply& reply) {
    AuthenticationResponse response;
    response.NewPlayer = reply.newPlayer;
    response.AuthToken = reply.token;
    response.ScriptData = reply.script.dump();
    return response;
}

GameServer::ServerConfig ServiceConfig(const EmbeddedBackend::Options::ServiceSettings& settings) {
    GameServer::ServerConfig config;
    config.devIdentityProvider = true;
    // The player owns this database anyway; the game's own clock may also run faster in tests.
    config.battleTimeCheck = false;
    // An unset version leaves the default that ServerConfig came with.
    if (settings.clientVersion) config.clientVersion = *settings.clientVersion;
    return config;
}

} // namespace

EmbeddedBackend::EmbeddedBackend(Core::MainThreadDispatcher& dispatcher, Options options)
    : _dispatcher(dispatcher), _options(std::move(options)) {
    // Queued once every member exists and before a caller can queue a request, so Start is the
    // worker's first job.
    _worker.Queue([this] { Start(); });
}

// Defined here, where Service is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
EmbeddedBackend::~EmbeddedBackend() = default;

bool EmbeddedBackend::WaitForStart(std::chrono::milliseconds longest) {
    std::unique_lock lock(_startMutex);
    // The predicate makes this return at once if the start is already over, and ignores spurious
    // wake-ups. True means finished, not succeeded: a failed start sets the flag too.
    return _startWake.wait_for(lock, longest, [this] { return _startDone; });
}

void EmbeddedBackend::Start() {
    // Its destructor runs on each way out of Start, the early return after a failure included, so
    // a waiter is not left to its timeout. It runs after the last statement, so on success
    // availability is already posted when WaitForStart returns true.
    struct Done {
        EmbeddedBackend& backend;
        ~Done() {
            {
                std::lock_guard lock(backend._startMutex);
                backend._startDone = true;
            }
            backend._startWake.notify_all();
        }
    } done{*this};
    try {
        const auto directory =
            _options.dataDirectory.empty() ? ClientIdentity::UserDataDirectory() : _options.dataDirectory;
        _deviceId =
            _options.deviceId.empty() ? ClientIdentity::LoadOrCreateDeviceId(directory) : _options.deviceId;
        // Kept in the options, where the sign-in job reads it.
        if (_options.country.empty()) _options.country = ClientIdentity::SystemCountry();
        // LoadOrCreateDeviceId made the directory; with a given device id it may not exist yet.
        std::filesystem::create_directories(directory);
        GameServer::ServerConfig config = ServiceConfig(_options.config);
        const std::string database = (directory / _options.databaseFile).string();
        config.database = "sqlite:" + database;
        // Not OpenStore: that would link PostgreSQL's libraries into the client, and loading them
        // lengthens every launch.
        auto store = GameServer::OpenSqliteStore(database, config.store);
        // The store was opened from config.store above; config may be moved from only after that.
        _service = std::make_unique<GameServer::Service>(std::move(config), std::move(store));
    } catch (const std::exception& error) {
        // WithService tests for a null service, and answers each later request with the text
        // stored below.
        _service.reset();
        _startError = "embedded backend cannot start: " + std::string(error.what());
        Core::LogError(_startError);
        return;
    }
    PostAvailable(_dispatcher, true);
}

void EmbeddedBackend::WithService(
    std::function<void(GameServer::Service&)> job,
    std::function<void(const std::string& error, const std::string& code)> failed) {
    _worker.Queue([this, job = std::move(job), failed = std::move(failed)] {
        if (!_service) {
            failed(_startError, kUnreachableCode);
            return;
        }
        try {
            job(*_service);
        } catch (const std::exception& error) {
            // Jobs post as their last step, so an exception from the service comes before any
            // success reply and the request gets a single answer.
            failed(ErrorText(error), ErrorCode(error));
        }
    });
}

void EmbeddedBackend::DeviceAuthentication(AuthenticationCallback callback) {
    // Both lambdas below hold a copy of the poster, so success and failure reach the same
    // callback.
    auto post = PosterTo<AuthenticationResponse>(_dispatcher, std::move(callback));
    WithService(
        [this, post](GameServer::Service& service) {
            const auto reply = service.DeviceAuth(GameServer::DeviceAuthRequest{_deviceId, _options.country});
            // Reached only if the call did not throw, so a failed sign-in leaves the earlier token
            // in place.
            _token = reply.token;
            post(Authenticated(reply));
        },
        [post](const std::string& error, const std::string& code) {
            post(Failure<AuthenticationResponse>(error, code));
        });
}

void EmbeddedBackend::GameServicesConnect(GameServicesConnectRequest request,
                                          AuthenticationCallback callback) {
    auto post = PosterTo<AuthenticationResponse>(_dispatcher, std::move(callback));
    WithService(
        [this, post, request = std::move(request)](GameServer::Service& service) {
            GameServer::GameServicesRequest connect;
            connect.code = request.Code;
            connect.displayName = request.DisplayName;
            connect.redirectUri = request.RedirectUri;
            connect.doNotLink = request.DoNotLinkToCurrentPlayer;
            connect.switchIfPossible = request.SwitchIfPossible;
            connect.errorOnSwitch = request.ErrorOnSwitch;
            // A signed-in guest's token lets the service link the account instead of making a new one.
            connect.bearerToken = _token;
            const auto reply = service.GameServicesConnect(connect);
            // Later requests must act for the player this reply names, who can differ from the one
            // before.
            _token = reply.token;
            post(Authenticated(reply));
        },
        [post](const std::string& error, const std::string& code) {
            post(Failure<AuthenticationResponse>(error, code));
        });
}

void EmbeddedBackend::LogEvent(LogEventRequest request, LogEventCallback callback) {
    auto post = PosterTo<LogEventResponse>(_dispatcher, std::move(callback));
    WithService(
        [this, post, request = std::move(request)](GameServer::Service& service) {
            GameServer::EventRequest event;
            event.key = request.EventKey;
            for (const auto& attribute : request.Attributes) {
                // The visitor accepts whichever numeric type the attribute holds and widens or
                // cuts it to 64 bits, as the service takes whole numbers here.
                const std::int64_t value =
                    std::visit([](auto v) { return static_cast<std::int64_t>(v); }, attribute.Value);
                event.attrs[attribute.Name] = value;
            }
            LogEventResponse response;
            response.ScriptData = service.Event(_token, event).dump();
            post(std::move(response));
        },
        [post](const std::string& error, const std::string& code) {
            post(Failure<LogEventResponse>(error, code));
        });
}

void EmbeddedBackend::LeaderboardData(LeaderboardDataRequest request, LeaderboardDataCallback callback) {
    auto post = PosterTo<LeaderboardDataResponse>(_dispatcher, std::move(callback));
    WithService(
        [this, post, request = std::move(request)](GameServer::Service& service) {
            LeaderboardDataResponse response;
            for (const auto& entry :
                 service.LeaderboardData(_token, request.LeaderboardShortCode, request.EntryCount)) {
                LeaderboardEntry& out = response.Data.emplace_back();
                out.UserName = entry.profile.displayName;
                out.Rank = entry.rank;
                // The entry's floor goes out under the key "scorer", built as a JSON object to
                // match the shape that HttpBackend copies from a reply's fields.
                out.Fields = JSONNode{{"scorer", entry.floor}, {"country", entry.profile.country}};
            }
            post(std::move(response));
        },
        [post](const std::string& error, const std::string& code) {
            post(Failure<LeaderboardDataResponse>(error, code));
        });
}

void EmbeddedBackend::DevelopmentCode(std::string email,
                                      std::function<void(const DevelopmentCodeResponse&)> callback) {
    auto post = PosterTo<DevelopmentCodeResponse>(_dispatcher, std::move(callback));
    WithService(
        [post, email = std::move(email)](GameServer::Service& service) {
            DevelopmentCodeResponse response;
            // The provider is null when the service runs without one; ServiceConfig switches it
            // on.
            if (auto* provider = service.DevIdentity()) {
                response.Code = provider->IssueCode(email);
            } else {
                response =
                    Failure<DevelopmentCodeResponse>("forbidden: the development identity provider is off");
            }
            post(std::move(response));
        },
        [post](const std::string& error, const std::string& code) {
            post(Failure<DevelopmentCodeResponse>(error, code));
        });
}

} // namespace Varnel::Web
