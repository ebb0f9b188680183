// The HTTP request path from bytes to an answer, in process: Beast's request parser under the server's
// header and body limits and framing checks, then the API's routing, bearer tokens, JSON bodies and
// attribute checks, over a SQLite store in a scratch folder. "@TOKEN@" in the input stands for a valid
// bearer token, so the signed-in routes are reached too. An answer must be JSON with a status the API
// uses; a 5xx other than a refused time-out is a fault.
#include "server/Config.h"
#include "server/Service.h"
#include "server/api/HttpApi.h"
#include "server/api/HttpServer.h"
#include "server/store/StoreFactory.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace http = boost::beast::http;

namespace {

struct World {
    std::filesystem::path folder;
    std::unique_ptr<GameServer::Service> service;
    std::unique_ptr<GameServer::HttpApi> api;
    GameServer::HttpConfig http;
    std::string token;
};

GameServer::HttpResponse Answer(World& world, GameServer::HttpRequest request) {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<GameServer::HttpResponse> response;
    world.api->Handle(std::move(request), GameServer::Responder::ToCallback([&](GameServer::HttpResponse r) {
                          std::lock_guard lock(mutex);
                          response = std::move(r);
                          answered.notify_one();
                      }));
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return response.has_value(); });
    return std::move(*response);
}

World& TheWorld() {
    static World world = [] {
        World w;
        w.folder = std::filesystem::temp_directory_path() / ("fb-fuzz-http-" + std::to_string(::getpid()));
        std::filesystem::create_directories(w.folder);
        GameServer::ServerConfig config;
        config.devIdentityProvider = true;
        config.battleTimeCheck = false;
        config.tablesDir = std::string(FB_ASSET_DIR) + "/tables";
        config.store.leaderboardSyncMs = 0;
        config.store.sqliteSynchronous = "OFF";
        // Rate limits would refuse most inputs after the first few: off, they have tests of their own.
        config.http.signInsPerMinute = 0;
        config.http.requestsPerTokenPerSecond = 0;
        config.http.threads = 2;
        w.http = config.http;
        auto store = GameServer::OpenStore("sqlite:" + (w.folder / "fuzz.db").string(), config.store);
        w.service = std::make_unique<GameServer::Service>(config, std::move(store));
        w.api = std::make_unique<GameServer::HttpApi>(*w.service, w.http);
        GameServer::HttpRequest signIn;
        signIn.method = "POST";
        signIn.path = "/v1/auth/device";
        signIn.headers = {{"Host", "fuzz"}, {"Content-Type", "application/json"}};
        signIn.body = R"({"device_id": "fuzz-device-0001", "country": "KR"})";
        signIn.remoteAddress = "127.0.0.1";
        signIn.remoteLoopback = true;
        const auto reply = nlohmann::json::parse(Answer(w, std::move(signIn)).body, nullptr, false);
        if (reply.is_discarded() || !reply.contains("token")) std::abort();
        w.token = reply["token"].get<std::string>();
        return w;
    }();
    return world;
}

std::string WithToken(std::string text, const std::string& token) {
    for (std::size_t at = text.find("@TOKEN@"); at != std::string::npos;
         at = text.find("@TOKEN@", at + token.size()))
        text.replace(at, 7, token);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    const std::string bytes = WithToken(std::string(reinterpret_cast<const char*>(data), size), world.token);
    // As a connection reads it: the header under its limit, the field count, the framing, then the body.
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(world.http.maxHeaderBytes));
    parser.body_limit(world.http.maxBodyBytes);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(bytes), ec);
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;
    const auto& header = parser.get();
    if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) > world.http.maxHeaderCount)
        return 0;
    const bool hasLength = header.find(http::field::content_length) != header.end();
    const auto encoding = header.find(http::field::transfer_encoding);
    if (encoding != header.end() && (hasLength || header.count(http::field::transfer_encoding) > 1)) return 0;

    http::request<http::string_body> message = parser.release();
    GameServer::HttpRequest request;
    request.method = std::string(message.method_string());
    const std::string_view target = message.target();
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
    for (const auto& field : message)
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = std::move(message.body());
    request.remoteAddress = "127.0.0.1";
    request.remoteLoopback = true;
    request.requestId = "fuzz";

    const GameServer::HttpResponse response = Answer(world, std::move(request));
    if (response.status < 200 || response.status > 599) std::abort();
    if (response.status >= 500 && response.status != 503) std::abort();
    if (response.contentType == "application/json" && !nlohmann::json::accept(response.body)) std::abort();
    return 0;
}
