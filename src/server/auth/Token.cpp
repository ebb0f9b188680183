// Token generation and hashing with OpenSSL.
#include "server/auth/Token.h"

#include "server/ServiceError.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace GameServer {

namespace {

// Makes random and derived secrets as URL-safe text and hashes text to hex, with OpenSSL doing the
// random and SHA-256 work. RandomText and DerivedToken both end in Base64Url, so 32 bytes from
// either give 43 characters that IsWellFormedToken accepts. An OpenSSL failure is thrown as an
// Internal ServiceError, so the caller gets no half-made value.
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Base64Url(const unsigned char* data, std::size_t size) {
    std::string out;
    // The unpadded length, rounded up: 32 bytes give 130 / 3 = 43 characters, 24 bytes give 98 / 3
    // = 32.
    out.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kBase64Url[(v >> 18) & 63];
        out += kBase64Url[(v >> 12) & 63];
        out += kBase64Url[(v >> 6) & 63];
        out += kBase64Url[v & 63];
    }
    if (size - i == 1) {
        // One byte left is 8 bits, written as two characters whose last four bits are zero.
        const unsigned v = data[i] << 16;
        out += kBase64Url[(v >> 18) & 63];
        out += kBase64Url[(v >> 12) & 63];
    } else if (size - i == 2) {
        // Two bytes left are 16 bits, written as three characters whose last two bits are zero.
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += kBase64Url[(v >> 18) & 63];
        out += kBase64Url[(v >> 12) & 63];
        out += kBase64Url[(v >> 6) & 63];
    }
    return out;
}

} // namespace

std::string RandomText(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw ServiceError(EServiceError::Internal, "internal", "the random source failed");
    }
    return Base64Url(buffer.data(), buffer.size());
}

std::string NewToken() {
    return RandomText(kTokenBytes);
}

std::string DerivedToken(std::string_view purpose, std::string_view secret) {
    std::string input(purpose);
    // The zero byte marks where the purpose ends, so "ab" with "c" and "a" with "bc" hash
    // different input.
    input += '\0';
    input += secret;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != kTokenBytes) {
        throw ServiceError(EServiceError::Internal, "internal", "hashing failed");
    }
    return Base64Url(digest, length);
}

bool IsWellFormedToken(std::string_view token) {
    if (token.size() != kTokenLength) return false;
    for (char c : token) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw ServiceError(EServiceError::Internal, "internal", "hashing failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(std::size_t{length} * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa7 becomes "a7".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace GameServer
