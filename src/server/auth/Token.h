// Bearer tokens and other secrets: random values from OpenSSL, kept on our side only as SHA-256.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace GameServer {

inline constexpr std::size_t kTokenBytes = 32;  // 256 bits
inline constexpr std::size_t kTokenLength = 43; // base64url, unpadded

// A fresh 256-bit random token in base64url without padding.
std::string NewToken();
// A token of NewToken()'s form made from `secret` (which must be as hard to guess as a token) for one
// `purpose`: the same inputs always give the same token.
std::string DerivedToken(std::string_view purpose, std::string_view secret);
// `bytes` random bytes in base64url without padding.
std::string RandomText(std::size_t bytes);
// True when `token` has the form NewToken() gives; checked before anything is looked up.
bool IsWellFormedToken(std::string_view token);
// Lower-case hex of the SHA-256 of `text`.
std::string Sha256Hex(std::string_view text);

} // namespace GameServer
