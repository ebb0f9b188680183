// The server's TOML configuration loaders on arbitrary text: the configuration file and the economy file.
// A bad file is a ConfigError, never a crash.
#include "server/Config.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("fb-fuzz-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto file = Scratch() / "server.toml";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    try {
        (void)GameServer::LoadServerConfig(file);
    } catch (const GameServer::ConfigError&) {
    }
    try {
        GameServer::EconomyConfig economy;
        GameServer::LoadEconomyConfig(file, economy);
    } catch (const GameServer::ConfigError&) {
    }
    return 0;
}
