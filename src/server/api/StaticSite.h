// The browser game's files (the folder scripts/web builds), served beside the API from the same origin.
// Only files inside the folder are served: a path is decoded once, any "." or ".." segment, NUL byte or
// bad escape is refused, and a file reached through a symlink must still lie inside the folder. A file
// with a content hash in its name is cached for a year; everything else (the page, the service worker,
// the manifest) is revalidated on each visit. Precompressed variants (NAME.br, NAME.gz) are chosen by
// the request's Accept-Encoding. The store is never touched.
#pragma once

#include "server/api/HttpServer.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace GameServer {

class StaticSite {
public:
    // Throws std::runtime_error when `root` is not a readable folder.
    explicit StaticSite(const std::filesystem::path& root);

    // Whether a request is the site's to answer: a GET outside the API's /v1/ routes.
    static bool Claims(const HttpRequest& request);
    // The answer to a claimed request: the file, 304, 400 (a malformed or climbing path) or 404.
    HttpResponse Serve(const HttpRequest& request) const;

    // The file name's type ("application/wasm", "text/html; charset=utf-8", ...).
    static std::string_view ContentTypeFor(std::string_view name);
    // Whether the name carries a content hash ("main.0123abcd.wasm": eight or more hex digits between dots).
    static bool IsHashedName(std::string_view name);
    // Whether an Accept-Encoding value accepts `coding` ("br", "gzip"), with q-values and "*" honoured.
    static bool Accepts(std::string_view acceptEncoding, std::string_view coding);

    const std::filesystem::path& Root() const { return _root; }

private:
    std::filesystem::path _root; // canonical
};

} // namespace GameServer
