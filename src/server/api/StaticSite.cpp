/*
 * Answers browser requests with files from one folder, read anew for each full answer. Serve turns
 * the path into checked segments, joins them to the root, then resolves symlinks and tests the
 * result again, so both the text and the real location must pass. It then sets the headers, swaps
 * in a compressed variant if the client accepts one, and ends with a 304 or the bytes. Only the
 * root is kept between requests, and Serve does not change it.
 */
#include "server/api/StaticSite.h"

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace GameServer {

namespace fs = std::filesystem;

namespace {

// Only the page's own origin: its scripts, the wasm it compiles, its fetches and its worker. The game
// draws into a canvas, so images come from blobs it decodes too.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' blob: data:; "
    "connect-src 'self'; worker-src 'self'; manifest-src 'self'; font-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// The name changes with the content, so a stored copy need not be checked again; 31536000 seconds
// are 365 days.
constexpr const char* kHashedCaching = "public, max-age=31536000, immutable";
// Lets the browser store the file but makes it ask each time, which the ETag in Serve can answer
// with a 304.
constexpr const char* kPageCaching = "no-cache";
constexpr std::size_t kMaxPathBytes = 1024;

// The form of each refusal by Serve; no-store keeps a 404 from outliving the file's later arrival.
HttpResponse Plain(int status, std::string_view text) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = std::string(text) + "\n";
    response.route = "static";
    response.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}};
    return response;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path's segments, percent-decoded once; nothing when it is not a plain path inside the folder.
std::optional<std::vector<std::string>> Segments(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() > kMaxPathBytes) return std::nullopt;
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // Both digits must exist: in "/a%4" the '%' is at 2, and 2 + 2 reaches the size, 4.
            if (i + 2 >= path.size()) return std::nullopt;
            const int high = HexDigit(path[i + 1]);
            const int low = HexDigit(path[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%2e" gives 2 * 16 + 14 = 46, a dot. The result is not decoded again, so "%252e"
            // stays the text "%2e".
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // NUL ends a name in the system's calls; a backslash is a separator somewhere. Neither is ours.
        if (c == '\0' || c == '\\') return std::nullopt;
        decoded += c;
    }
    // Splitting comes after decoding, so "%2e%2e" is refused as ".." and "%2f" separates like a
    // plain slash.
    std::vector<std::string> segments;
    std::size_t start = 1;
    while (start <= decoded.size()) {
        const std::size_t slash = std::min(decoded.find('/', start), decoded.size());
        std::string segment = decoded.substr(start, slash - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (segment.empty() && slash < decoded.size()) return std::nullopt; // "//"
        if (!segment.empty()) segments.push_back(std::move(segment));
        start = slash + 1;
    }
    // A folder's page: "/" and "/dir/".
    if (decoded.back() == '/') segments.emplace_back("index.html");
    return segments;
}

// `file` lies inside `root` (both canonical).
bool Inside(const fs::path& file, const fs::path& root) {
    // Compares whole components, not characters, so "/srv/web2" is not inside "/srv/web".
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (f == file.end() || *f != *r) return false;
    }
    // At least one component must remain, so the root itself does not count as inside.
    return f != file.end();
}

std::optional<std::string> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A regular file inside the root, symlinks resolved; nothing otherwise.
std::optional<fs::path> Resolve(const fs::path& root, const fs::path& candidate) {
    std::error_code ec;
    // Fails through ec, without throwing, when the path does not exist, so a missing file ends
    // here.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !Inside(real, root) || !fs::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold; hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

StaticSite::StaticSite(const fs::path& root) {
    std::error_code ec;
    // Inside compares canonical paths, so the root must be one too: given through a symlink, it
    // would otherwise match none of its files.
    _root = fs::canonical(root, ec);
    if (ec || !fs::is_directory(_root, ec)) {
        throw std::runtime_error("the web root \"" + root.string() + "\" is not a folder");
    }
}

bool StaticSite::Claims(const HttpRequest& request) {
    // "/v1" and "/v1/x" are left to the API, while "/v1x" is the site's. Searching back from
    // position 0 can match only at the start, which makes rfind a prefix test.
    return request.method == "GET" && request.path != "/v1" && request.path.rfind("/v1/", 0) != 0;
}

std::string_view StaticSite::ContentTypeFor(std::string_view name) {
    struct Type {
        std::string_view extension, type;
    };
    static constexpr std::array<Type, 18> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
        {".br", "application/octet-stream"},
        {".gz", "application/gzip"},
    }};
    // Compares the end of the name, so the table's order does not matter: "a.json" does not end in
    // ".js".
    for (const Type& type : kTypes) {
        if (name.size() >= type.extension.size() &&
            EqualNoCase(name.substr(name.size() - type.extension.size()), type.extension))
            return type.type;
    }
    return "application/octet-stream";
}

bool StaticSite::IsHashedName(std::string_view name) {
    // Between two dots: ".0123abcd."
    std::size_t dot = name.find('.');
    // In "main.0123abcd.wasm" the dots at 4 and 13 enclose eight digits. Text before the first dot
    // or after the last is not tested, so "0123abcd.wasm" is not a hashed name.
    while (dot != std::string_view::npos) {
        const std::size_t next = name.find('.', dot + 1);
        if (next == std::string_view::npos) return false;
        const std::string_view part = name.substr(dot + 1, next - dot - 1);
        bool hex = part.size() >= 8;
        for (const char c : part)
            hex = hex && HexDigit(c) >= 0;
        if (hex) return true;
        dot = next;
    }
    return false;
}

bool StaticSite::Accepts(std::string_view acceptEncoding, std::string_view coding) {
    // The wildcard is only remembered, since an entry naming the coding overrides it wherever it
    // stands: "*, gzip;q=0" refuses gzip but accepts br.
    bool wildcard = false;
    std::size_t start = 0;
    while (start <= acceptEncoding.size()) {
        const std::size_t comma = std::min(acceptEncoding.find(',', start), acceptEncoding.size());
        std::string_view item = acceptEncoding.substr(start, comma - start);
        start = comma + 1;
        std::string_view name = item;
        bool refused = false;
        if (const std::size_t semi = item.find(';'); semi != std::string_view::npos) {
            name = item.substr(0, semi);
            std::string_view parameter = Trim(item.substr(semi + 1));
            if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
                parameter[1] == '=') {
                // Only zero matters here: q=0.1 accepts as fully as q=1, and the order in Serve
                // decides between codings.
                const std::string_view q = Trim(parameter.substr(2));
                // "0", "0.", "0.0", "0.000": not acceptable.
                refused = !q.empty() && q.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        name = Trim(name);
        if (EqualNoCase(name, coding)) return !refused;
        if (name == "*") wildcard = !refused;
    }
    return wildcard;
}

HttpResponse StaticSite::Serve(const HttpRequest& request) const {
    const auto segments = Segments(request.path);
    if (!segments) return Plain(400, "bad path");
    fs::path candidate = _root;
    for (const std::string& segment : *segments) {
        // Hidden files (.git, editors' leftovers) are never part of the site.
        if (segment.front() == '.') return Plain(404, "not found");
        candidate /= segment;
    }
    const auto file = Resolve(_root, candidate);
    if (!file) return Plain(404, "not found");
    const std::string name = file->filename().string();

    HttpResponse response;
    response.route = "static";
    // Taken from the uncompressed file's name, so a body read from "main.wasm.br" still goes out
    // as application/wasm.
    response.contentType = std::string(ContentTypeFor(name));
    std::vector<std::pair<std::string, std::string>>& headers = response.headers;
    headers.emplace_back("Cache-Control", IsHashedName(name) ? kHashedCaching : kPageCaching);
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    headers.emplace_back("Content-Security-Policy", kContentSecurityPolicy);
    headers.emplace_back("Referrer-Policy", "no-referrer");
    // Sent even when no variant exists, since a cache must not hand one client's coding to a
    // client that cannot read it.
    headers.emplace_back("Vary", "Accept-Encoding");

    // The variant sent, and its tag: the file's size and time, which a new build changes.
    fs::path sent = *file;
    const std::string* accept = request.Header("Accept-Encoding");
    // The loop stops at the first variant found, so br wins when both are accepted and present.
    for (const std::string_view coding : {std::string_view("br"), std::string_view("gzip")}) {
        if (!accept || !Accepts(*accept, coding)) continue;
        const fs::path variant = fs::path(file->string() + (coding == "br" ? ".br" : ".gz"));
        if (const auto real = Resolve(_root, variant)) {
            sent = *real;
            headers.emplace_back("Content-Encoding", std::string(coding));
            break;
        }
    }
    std::error_code ec;
    const auto size = fs::file_size(sent, ec);
    const auto time = fs::last_write_time(sent, ec);
    if (ec) return Plain(404, "not found");
    // The suffix keeps the tags of variants apart even at equal size and time, as in "1200-77" and
    // "1200-77-br".
    const std::string tag = "\"" + std::to_string(size) + "-" +
                            std::to_string(time.time_since_epoch().count()) +
                            (sent == *file ? "" : "-" + sent.extension().string().substr(1)) + "\"";
    headers.emplace_back("ETag", tag);
    // Compared as one whole string. The 304 keeps the headers set so far and leaves the body
    // empty, without reading the file.
    if (const std::string* match = request.Header("If-None-Match"); match && *match == tag) {
        response.status = 304;
        return response;
    }
    auto bytes = ReadFile(sent);
    // The file can vanish after the checks above; the fresh answer also drops the caching headers
    // already set.
    if (!bytes) return Plain(404, "not found");
    response.body = std::move(*bytes);
    return response;
}

} // namespace GameServer
