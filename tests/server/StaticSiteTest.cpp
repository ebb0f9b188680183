// The browser game's files beside the API: paths that leave the folder are refused, types, compressed
// variants and caching are right, and over a real connection the API's routes are untouched.
#include "server/api/StaticSite.h"

#include "RawClient.h"
#include "TestSupport.h"
#include "server/api/HttpApi.h"

#include <fstream>

namespace GameServer::Test {
namespace {

namespace fs = std::filesystem;

// A site folder inside a temporary folder that also holds a secret beside it.
class StaticSiteTest : public testing::Test {
protected:
    // Builds the same tree for each test, one level below the temporary folder, so a single step
    // up from the site reaches the secret. The later checks search answers for the word "secret",
    // so no file inside the site may contain it.
    void SetUp() override {
        _site = _folder.Path() / "site";
        fs::create_directories(_site / "assets");
        Write(_site / "index.html", "<!doctype html><title>game</title>");
        Write(_site / "sw.js", "self.addEventListener('fetch', () => {});");
        // The explicit length is needed because the first byte is NUL: a plain C string would end
        // there and leave the file empty. The count is that byte plus the nine of "asm-plain", 10
        // in all.
        Write(_site / "floorbreaker.0123abcd.wasm", std::string("\0asm-plain", 10));
        // The variants hold plain markers rather than real compressed data, so a body shows
        // directly which of the three files was sent.
        Write(_site / "floorbreaker.0123abcd.wasm.br", "brotli-bytes");
        Write(_site / "floorbreaker.0123abcd.wasm.gz", "gzip-bytes");
        Write(_site / "assets" / "unit.89abcdef.pack", "pack");
        // ".gz" sits in the middle of this name and no .br or .gz sibling exists, so it must be
        // treated as an ordinary text file.
        Write(_site / "assets" / "only.gz.txt", "plain");
        Write(_site / ".hidden", "no");
        Write(_folder.Path() / "secret.txt", "secret");
        fs::create_symlink(_folder.Path() / "secret.txt", _site / "out.txt");
        fs::create_symlink(_folder.Path(), _site / "outdir");
        fs::create_symlink(_site / "index.html", _site / "inside.html");
    }

    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next step. Binary mode keeps them unchanged.
    static void Write(const fs::path& file, std::string_view bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Calls the handler directly, with no HTTP parsing in between, so a path arrives exactly as
    // written, even with a NUL inside. Each call builds its own StaticSite, so nothing remembered
    // by one request can help the next.
    HttpResponse Get(std::string path, std::string acceptEncoding = {}) const {
        HttpRequest request;
        request.method = "GET";
        request.path = std::move(path);
        // An empty argument leaves the header out altogether instead of sending it with an empty
        // value.
        if (!acceptEncoding.empty())
            request.headers.emplace_back("Accept-Encoding", std::move(acceptEncoding));
        return StaticSite(_site).Serve(request);
    }

    // Names are compared exactly, case included, and the first match wins. An absent header gives
    // an empty string, just like an empty one. The value is returned as a copy, so calling this on
    // a temporary response is fine.
    static std::string HeaderOf(const HttpResponse& response, std::string_view name) {
        for (const auto& [key, value] : response.headers)
            if (key == name) return value;
        return {};
    }

    TempFolder _folder{"fb-static-site"};
    fs::path _site;
};

// The expected status tells two refusals apart: 400 for a path that is malformed or tries to
// climb, 404 for a well-formed path that names nothing the site will serve.
TEST_F(StaticSiteTest, PathsOutsideTheFolderAreNeverServed) {
    struct Case {
        std::string path;
        int status;
    };
    // Escapes count by what they decode to: "/assets/%2e%2e%2f%2e%2e%2fsecret.txt" becomes
    // "/assets/../../secret.txt", and %5c is a backslash. "%zz" and a trailing "%2" are not whole
    // escapes. The NUL case needs its length of 16: 11 for "/index.html", one NUL, four for
    // ".png".
    const Case cases[] = {
        {.path = "/../secret.txt", .status = 400},
        {.path = "/assets/../../secret.txt", .status = 400},
        {.path = "/%2e%2e/secret.txt", .status = 400},
        {.path = "/%2E%2E/secret.txt", .status = 400},
        {.path = "/.%2e/secret.txt", .status = 400},
        {.path = "/assets/%2e%2e%2f%2e%2e%2fsecret.txt", .status = 400},
        {.path = "/./index.html", .status = 400},
        {.path = "/..%5csecret.txt", .status = 400},
        {.path = std::string("/index.html\0.png", 16), .status = 400},
        {.path = "/index.html%00.png", .status = 400},
        {.path = "/%zz", .status = 400},
        {.path = "/abc%2", .status = 400},
        {.path = "//etc/passwd", .status = 400},
        {.path = "relative.html", .status = 400},
        {.path = "/out.txt", .status = 404},           // a symlink to a file outside
        {.path = "/outdir/secret.txt", .status = 404}, // through a symlinked folder outside
        {.path = "/.hidden", .status = 404},
        {.path = "/assets", .status = 404}, // a folder is not a file
        {.path = "/missing.js", .status = 404},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Get(c.path);
        EXPECT_EQ(response.status, c.status) << c.path;
        // Several of the paths contain the word themselves, so an error body that echoed the path
        // would fail here too.
        EXPECT_EQ(response.body.find("secret"), std::string::npos) << c.path;
    }
    // A symlink that stays inside is followed.
    EXPECT_EQ(Get("/inside.html").status, 200);
}

TEST_F(StaticSiteTest, TypesCachingAndSecurityHeaders) {
    const HttpResponse page = Get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html><title>game</title>");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(HeaderOf(page, "Cache-Control"), "no-cache");
    EXPECT_EQ(HeaderOf(page, "X-Content-Type-Options"), "nosniff");
    const std::string policy = HeaderOf(page, "Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("*"), std::string::npos) << policy;

    // The name carries no hash, so it stays the same when the content changes and a cache must ask
    // again before reuse.
    EXPECT_EQ(HeaderOf(Get("/sw.js"), "Cache-Control"), "no-cache");
    EXPECT_EQ(Get("/sw.js").contentType, "text/javascript; charset=utf-8");
    const HttpResponse wasm = Get("/floorbreaker.0123abcd.wasm");
    EXPECT_EQ(wasm.contentType, "application/wasm");
    // A hashed name may be kept for a year, 365 * 86400 = 31536000 seconds.
    EXPECT_EQ(HeaderOf(wasm, "Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(HeaderOf(Get("/assets/unit.89abcdef.pack"), "Cache-Control"),
              "public, max-age=31536000, immutable");

    // A repeat visit with the tag gets no body.
    HttpRequest again;
    again.method = "GET";
    again.path = "/index.html";
    // The tag came from "/" and is sent back for "/index.html", to another StaticSite object. It
    // matches only if both paths lead to the same file and the tag does not depend on the object
    // that made it.
    again.headers.emplace_back("If-None-Match", HeaderOf(page, "ETag"));
    const HttpResponse revalidated = StaticSite(_site).Serve(again);
    EXPECT_EQ(revalidated.status, 304);
    EXPECT_TRUE(revalidated.body.empty());
}

TEST_F(StaticSiteTest, CompressedVariantsFollowAcceptEncoding) {
    struct Case {
        std::string accept;
        std::string body;
        std::string encoding;
    };
    // When both codings are accepted br wins, even when listed last, and "*" picks it too. A
    // weight of 0 or 0.0 refuses a coding: "br;q=0, gzip;q=0.5" falls to gzip, and with both
    // refused the plain file is sent. Coding names ignore case.
    const Case cases[] = {
        {.accept = "", .body = std::string("\0asm-plain", 10), .encoding = ""},
        {.accept = "gzip, deflate, br", .body = "brotli-bytes", .encoding = "br"},
        {.accept = "gzip", .body = "gzip-bytes", .encoding = "gzip"},
        {.accept = "br;q=0, gzip;q=0.5", .body = "gzip-bytes", .encoding = "gzip"},
        {.accept = "br;q=0.0, gzip;q=0", .body = std::string("\0asm-plain", 10), .encoding = ""},
        {.accept = "*", .body = "brotli-bytes", .encoding = "br"},
        {.accept = "identity", .body = std::string("\0asm-plain", 10), .encoding = ""},
        {.accept = "GZIP", .body = "gzip-bytes", .encoding = "gzip"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Get("/floorbreaker.0123abcd.wasm", c.accept);
        EXPECT_EQ(response.body, c.body) << c.accept;
        EXPECT_EQ(HeaderOf(response, "Content-Encoding"), c.encoding) << c.accept;
        // The type follows the name asked for, not the .br or .gz file the bytes came from.
        EXPECT_EQ(response.contentType, "application/wasm") << c.accept;
        // Expected on the plain answer as well, or a shared cache could reuse it without looking
        // at what the next client accepts.
        EXPECT_EQ(HeaderOf(response, "Vary"), "Accept-Encoding") << c.accept;
    }
    // Each variant has a tag of its own, so a cache never answers one coding with another's bytes.
    EXPECT_NE(HeaderOf(Get("/floorbreaker.0123abcd.wasm", "br"), "ETag"),
              HeaderOf(Get("/floorbreaker.0123abcd.wasm"), "ETag"));
    // A file without variants is sent as it is.
    EXPECT_EQ(Get("/assets/only.gz.txt", "gzip, br").body, "plain");
}

TEST_F(StaticSiteTest, NamesAndRootChecks) {
    EXPECT_TRUE(StaticSite::IsHashedName("floorbreaker.0123abcd.wasm"));
    // The hash may be longer than eight digits and need not stand right before the last extension.
    EXPECT_TRUE(StaticSite::IsHashedName("unit.0123456789abcdef.pack.br"));
    EXPECT_FALSE(StaticSite::IsHashedName("index.html"));
    EXPECT_FALSE(StaticSite::IsHashedName("floorbreaker.wasm"));
    EXPECT_FALSE(StaticSite::IsHashedName("a.0123abc.js")); // seven digits
    // Eight hex digits followed by a "g": the whole part between the dots must be hex, not just
    // its beginning.
    EXPECT_FALSE(StaticSite::IsHashedName("a.0123abcdg.js"));
    // A root that is absent, or is a file, is refused at construction rather than at the first
    // request.
    EXPECT_THROW(StaticSite(_folder.Path() / "absent"), std::runtime_error);
    EXPECT_THROW(StaticSite(_site / "index.html"), std::runtime_error);
}

// Over a real connection: the raw paths reach the handler as sent, the API's routes still answer, and
// nothing of the site needs a signed-in player.
class StaticSiteServerTest : public ServiceFixture {};

TEST_P(StaticSiteServerTest, ServedBesideTheApi) {
    if (IsSkipped()) return;
    TempFolder folder("fb-static-server");
    fs::create_directories(folder.Path() / "site");
    std::ofstream(folder.Path() / "site" / "index.html") << "page";
    std::ofstream(folder.Path() / "secret.txt") << "secret";
    // Declared after the folder, so the server is destroyed before it.
    ApiServer server(*_service, _service->Config().http);
    server.ServeSite(std::make_shared<StaticSite>(folder.Path() / "site"));
    // Port 0 lets the system choose a free port, and the clients connect to the one returned.
    const int port = server.Listen("127.0.0.1", 0);
    server.Start();

    struct Case {
        std::string request;
        int status;
        std::string body; // a part of it
    };
    // Each request stops short of its final line break, which lets the POST case carry a header of
    // its own. An empty body is found in any answer, so those cases check the status alone.
    // Unknown /v1 paths and a POST to a site file must get the API's own not_found.
    const Case cases[] = {
        {.request = "GET / HTTP/1.1", .status = 200, .body = "page"},
        {.request = "GET /index.html?v=2 HTTP/1.1", .status = 200, .body = "page"},
        {.request = "GET /../secret.txt HTTP/1.1", .status = 400, .body = ""},
        {.request = "GET /%2e%2e/secret.txt HTTP/1.1", .status = 400, .body = ""},
        {.request = "GET /%2e%2e%2fsecret.txt HTTP/1.1", .status = 400, .body = ""},
        {.request = "GET /v1/health HTTP/1.1", .status = 200, .body = "\"status\""},
        {.request = "GET /v1/nothing HTTP/1.1", .status = 404, .body = "not_found"},
        {.request = "POST /index.html HTTP/1.1\r\nContent-Length: 0", .status = 404, .body = "not_found"},
    };
    for (const Case& c : cases) {
        // A new connection for each case, so no answer depends on the one before.
        RawClient client(port);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(c.request + "\r\nHost: x\r\n\r\n"));
        const std::string response = client.ReadResponse();
        EXPECT_EQ(StatusOf(response), c.status) << c.request << "\n" << response;
        EXPECT_NE(BodyOf(response).find(c.body), std::string::npos) << c.request << "\n" << response;
        // Searches the whole response, headers included, not just the body.
        EXPECT_EQ(response.find("secret"), std::string::npos) << c.request;
    }
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Stores, StaticSiteServerTest, testing::Values(EStoreKind::Sqlite), StoreKindName);

} // namespace
} // namespace GameServer::Test
