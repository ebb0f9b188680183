/*
 * Works out who this client is: where its files live, which device id it signs in with and which
 * country it reports. The id is read back from disk if it is well formed, and otherwise generated
 * from random bytes and stored before it is returned. The country comes from the locale variables
 * in the environment, with a fixed fallback code.
 */
#include "game/net/ClientIdentity.h"

#include "core/AtomicFile.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#ifdef __EMSCRIPTEN__
#include <sys/random.h> // getentropy: the browser's crypto.getRandomValues
#else
#include <openssl/rand.h>
#endif
#include <pwd.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace Varnel::Web {

namespace {

constexpr const char* kAppFolder = "floorbreaker";
constexpr const char* kDeviceIdFile = "device_id";
// Each byte becomes two hex digits, so a stored id is 32 characters long.
constexpr std::size_t kDeviceIdBytes = 16;
constexpr const char* kUnknownCountry = "ZZ";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsDeviceId(const std::string& text) {
    if (text.size() != kDeviceIdBytes * 2) return false;
    for (const char c : text) {
        // The cast matters: isxdigit is undefined for a negative char, which a damaged file can
        // contain.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string NewDeviceId() {
    std::array<unsigned char, kDeviceIdBytes> bytes{};
#ifdef __EMSCRIPTEN__
    // The two sources signal success differently: getentropy returns 0, RAND_bytes returns 1.
    const bool got = getentropy(bytes.data(), bytes.size()) == 0;
#else
    const bool got = RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
#endif
    if (!got) {
        throw std::runtime_error("device id: no random bytes available");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        // High four bits first, so the byte 0xA7 becomes "a7".
        id += kHex[b >> 4];
        id += kHex[b & 0xF];
    }
    return id;
}

} // namespace

std::filesystem::path ClientIdentity::UserDataDirectory() {
    const std::filesystem::path xdg = Environment("XDG_DATA_HOME");
    // An unset variable gives an empty path, which is not absolute, so it falls through to the
    // home directory just as a relative path does.
    if (xdg.is_absolute()) return xdg / kAppFolder;
    std::string home = Environment("HOME");
    if (home.empty()) {
        // The user database is asked only when HOME is unset or empty; getpwuid returns null if it
        // finds no entry.
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) home = entry->pw_dir;
    }
    if (home.empty()) throw std::runtime_error("user data directory: no home directory is known");
    return std::filesystem::path(home) / ".local" / "share" / kAppFolder;
}

std::string ClientIdentity::LoadOrCreateDeviceId(const std::filesystem::path& directory) {
    const auto file = directory / kDeviceIdFile;
    if (std::ifstream in{file}) {
        std::string id;
        in >> id;
        if (IsDeviceId(id)) return id;
        // A damaged file would sign in as a device nobody has; a fresh id is a new guest instead.
    }
    std::error_code error;
    // A directory that already exists is not an error here.
    std::filesystem::create_directories(directory, error);
    if (error)
        throw std::runtime_error("device id: cannot create " + directory.string() + ": " + error.message());
    std::string id = NewDeviceId();
    // Never half an id, and on the disk before it is used: it is the guest account's only credential.
    // Owner-only from the start: the id is as good as a password.
    Core::AtomicWriteOptions options;
    options.mode = 0600;
    std::string problem;
    // The newline is harmless on reading back, because the stream extraction above stops at
    // whitespace.
    if (!Core::WriteFileAtomically(file, id + "\n", problem, options))
        throw std::runtime_error("device id: cannot store " + problem);
    return id;
}

std::string ClientIdentity::CountryOfLocale(std::string_view locale) {
    // language[_TERRITORY][.codeset][@modifier]
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) return {};
    std::string_view territory = locale.substr(underscore + 1);
    // For "ko_KR.UTF-8" this cuts "KR.UTF-8" to "KR". With no codeset or modifier, find_first_of
    // gives npos and substr keeps the whole text.
    territory = territory.substr(0, territory.find_first_of(".@"));
    // Only two-letter territories count, so "es_419" gives no country.
    if (territory.size() != 2) return {};
    std::string country;
    for (const char c : territory) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        country += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return country;
}

std::string ClientIdentity::SystemCountry() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string locale = Environment(name);
        if (locale.empty()) continue;
        // The first variable that is set decides, as it does for the locale itself.
        const std::string country = CountryOfLocale(locale);
        // Later variables are not tried: LC_ALL set to "C" gives "ZZ" even if LANG is
        // "ko_KR.UTF-8".
        return country.empty() ? kUnknownCountry : country;
    }
    return kUnknownCountry;
}

} // namespace Varnel::Web
