// floorbreaker-server as a process: it stops promptly on SIGTERM with idle keep-alive clients, says
// "address in use" for a busy port before it creates any database file, refuses a password on its
// command line, keeps the battle-time check on unless its command line turns it off for a bot, and warns
// at start whenever the development identity provider is on.
#include "RawClient.h"
#include "support/TempFolder.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace GameServer::Test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One server process with its stdout and stderr read through pipes.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        // A free metrics port too, so servers of tests running side by side do not share the default one.
        args.insert(args.begin(), {"--metrics-listen", "127.0.0.1:0"});
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            std::vector<char*> argv{const_cast<char*>(FB_SERVER_BINARY)};
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(FB_SERVER_BINARY, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        _out = out[0];
        _err = err[0];
    }
    ~ServerProcess() {
        if (_pid > 0 && !_exited) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) close(_out);
        if (_err >= 0) close(_err);
    }

    // The port from "listening on HOST:PORT", or 0 when the process ended first.
    int WaitListening() {
        std::string text;
        for (;;) {
            pollfd p{_out, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) return 0;
            char buffer[256];
            const ssize_t n = read(_out, buffer, sizeof buffer);
            if (n <= 0) return 0;
            text.append(buffer, static_cast<std::size_t>(n));
            const std::size_t line = text.find("listening on ");
            if (line != std::string::npos && text.find('\n', line) != std::string::npos) {
                return std::atoi(text.c_str() + text.rfind(':', text.find('\n', line)) + 1);
            }
        }
    }

    // The exit status once the process has ended within `limit`, else -1.
    int WaitExit(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            poll(nullptr, 0, 10);
        }
        return -1;
    }

    std::string Errors() {
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd p{_err, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
            const ssize_t n = read(_err, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    pid_t Pid() const { return _pid; }

private:
    pid_t _pid = -1;
    int _out = -1, _err = -1;
    bool _exited = false;
};

class ServerProcessTest : public testing::Test {
protected:
    TestSupport::TempFolder _scratch{"fb-server-process"};
    const fs::path _folder = _scratch.Path();
};

TEST_F(ServerProcessTest, SigtermStopsPromptlyWithIdleKeepAliveClients) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ServerProcess server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (_folder / "a.db").string()});
        const int port = server.WaitListening();
        ASSERT_GT(port, 0) << server.Errors();
        std::vector<RawClient> idle;
        for (int i = 0; i < 100; ++i) {
            idle.emplace_back(port);
            idle.back().Send("GET /v1/health HTTP/1.1\r\nHost: t\r\n\r\n");
            ASSERT_EQ(StatusOf(idle.back().ReadResponse()), 200);
        }
        kill(server.Pid(), signal);
        // Idle keep-alive connections (kept for 30 s) must not hold the stop up.
        EXPECT_EQ(server.WaitExit(5s), 0) << server.Errors();
        EXPECT_TRUE(idle.front().ClosedWithin(1s));
    }
}

TEST_F(ServerProcessTest, ABusyPortFailsBeforeTheDatabaseIsCreated) {
    ServerProcess first({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (_folder / "first.db").string()});
    const int port = first.WaitListening();
    ASSERT_GT(port, 0);
    const fs::path second = _folder / "second.db";
    ServerProcess busy(
        {"--listen", "127.0.0.1:" + std::to_string(port), "--db", "sqlite:" + second.string()});
    EXPECT_EQ(busy.WaitExit(30s), 1);
    EXPECT_NE(busy.Errors().find("address in use"), std::string::npos);
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(ServerProcessTest, APasswordOnTheCommandLineIsRefused) {
    for (const char* address :
         {"postgresql://fb:s3cret@127.0.0.1:1/fb", "postgresql://fb@127.0.0.1:1/fb?password=s3cret",
          "postgres://fb@127.0.0.1:1/fb?sslmode=disable&password=s3cret"}) {
        SCOPED_TRACE(address);
        ServerProcess server({"--listen", "127.0.0.1:0", "--db", address});
        EXPECT_EQ(server.WaitExit(30s), 2);
        const std::string errors = server.Errors();
        EXPECT_NE(errors.find("FB_DATABASE_PASSWORD"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("s3cret"), std::string::npos);
    }
}

// One request on a fresh connection; the response as RawClient reads it.
std::string Exchange(int port, const std::string& method, const std::string& path, const std::string& body,
                     const std::string& token = {}) {
    RawClient client(port);
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    client.Send(request + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return client.ReadResponse();
}

// A bot on the virtual clock fights its battles in no time: the test server it plays against runs with
// --no-battle-time-check, and says so in its log; a deployed one refuses such clears.
TEST_F(ServerProcessTest, TheBattleTimeCheckIsOnUnlessTheCommandLineTurnsItOff) {
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "default" : "--no-battle-time-check");
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--db",
                                      "sqlite:" + (_folder / (checked ? "on.db" : "off.db")).string()};
        if (!checked) args.emplace_back("--no-battle-time-check");
        ServerProcess server(args);
        const int port = server.WaitListening();
        ASSERT_GT(port, 0) << server.Errors();
        const std::string signIn = Exchange(port, "POST", "/v1/auth/device",
                                            R"({"device_id": "bot-on-a-virtual-clock", "country": "KR"})");
        ASSERT_EQ(StatusOf(signIn), 200) << signIn;
        const std::string body = BodyOf(signIn);
        const std::size_t start = body.find("\"token\":\"") + 9;
        const std::string token = body.substr(start, body.find('"', start) - start);
        const std::string clear = R"({"key": "clearstage", "attrs": {"mode": 1, "stage": 0, "floor": 1}})";
        EXPECT_EQ(StatusOf(Exchange(port, "POST", "/v1/event", clear, token)), 200);
        const std::string again = Exchange(port, "POST", "/v1/event", clear, token);
        EXPECT_EQ(StatusOf(again), checked ? 400 : 200) << again;
        kill(server.Pid(), SIGTERM);
        EXPECT_EQ(server.WaitExit(5s), 0);
        EXPECT_EQ(server.Errors().find("battle_time_check_off") != std::string::npos, !checked);
    }
}

TEST_F(ServerProcessTest, TheDevelopmentIdentityProviderIsAnnouncedWithAWarning) {
    struct Case {
        const char* name;
        const char* settings;
        const char* warning; // in the log, or null for none
    };
    const Case cases[] = {
        {.name = "off", .settings = "", .warning = nullptr},
        {.name = "on", .settings = "dev_identity_provider = true\n", .warning = "loopback clients only"},
        {.name = "on for everyone",
         .settings = "dev_identity_provider = true\ndev_identity_remote = true\n",
         .warning = "dev_identity_remote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path config = _folder / (std::string(c.name) + ".toml");
        std::ofstream(config) << "[auth]\n" << c.settings;
        ServerProcess server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (_folder / "dev.db").string(),
                              "--config", config.string()});
        ASSERT_GT(server.WaitListening(), 0) << server.Errors();
        kill(server.Pid(), SIGTERM);
        EXPECT_EQ(server.WaitExit(5s), 0);
        const std::string log = server.Errors();
        EXPECT_EQ(log.find("event=dev_identity_on") != std::string::npos, c.warning != nullptr) << log;
        if (c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        }
    }
}

// The whole server, wrappers of its store included, keeps an account's live tokens under the cap.
TEST_F(ServerProcessTest, SignInsBeyondTheCapRevokeTheOldestToken) {
    const fs::path config = _folder / "cap.toml";
    std::ofstream(config) << "[auth]\nmax_live_tokens = 2\n";
    ServerProcess server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (_folder / "cap.db").string(),
                          "--config", config.string()});
    const int port = server.WaitListening();
    ASSERT_GT(port, 0) << server.Errors();
    std::vector<std::string> tokens;
    for (int i = 0; i < 3; ++i) {
        const std::string body = BodyOf(Exchange(
            port, "POST", "/v1/auth/device", R"({"device_id": "one-phone-many-sign-ins", "country": "KR"})"));
        const std::size_t start = body.find("\"token\":\"") + 9;
        tokens.push_back(body.substr(start, body.find('"', start) - start));
    }
    const std::string getItem = R"({"key": "getItem"})";
    EXPECT_EQ(StatusOf(Exchange(port, "POST", "/v1/event", getItem, tokens[0])), 401);
    EXPECT_EQ(StatusOf(Exchange(port, "POST", "/v1/event", getItem, tokens[1])), 200);
    EXPECT_EQ(StatusOf(Exchange(port, "POST", "/v1/event", getItem, tokens[2])), 200);
}

} // namespace
} // namespace GameServer::Test
