#include "engine/services/UserDataDirectory.h"

#include <cstdlib>

namespace Engine {

std::filesystem::path UserDataDirectory() {
    // The XDG rules ignore relative paths: they would move with the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / "floorbreaker";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        std::filesystem::path base(home);
        if (base.is_absolute()) return base / ".local" / "share" / "floorbreaker";
    }
    return std::filesystem::current_path() / "floorbreaker-data";
}

} // namespace Engine
