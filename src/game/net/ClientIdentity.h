// What the backends tell the service about this client: the device it runs on and the player's country,
// and where the client keeps its own files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Varnel::Web {

class ClientIdentity {
public:
    ClientIdentity() = delete;

    // $XDG_DATA_HOME/floorbreaker when that is an absolute path, else ~/.local/share/floorbreaker.
    // Throws std::runtime_error when no home directory is known.
    static std::filesystem::path UserDataDirectory();

    // This device's id, kept in `directory`/device_id (created with the directory on first use, readable
    // by its owner only). It signs the guest in, so it is never logged. Throws std::runtime_error when the
    // file can be neither read nor written.
    static std::string LoadOrCreateDeviceId(const std::filesystem::path& directory);

    // The country of the system locale (LC_ALL, then LC_MESSAGES, then LANG): "ko_KR.UTF-8" gives "KR".
    // "ZZ" when the locale names none.
    static std::string SystemCountry();
    // The territory of one locale name, upper case; empty when it has none.
    static std::string CountryOfLocale(std::string_view locale);
};

} // namespace Varnel::Web
