// Where the game keeps the player's own files on a desktop: $XDG_DATA_HOME/floorbreaker, or
// ~/.local/share/floorbreaker when that is not set.
#pragma once

#include <filesystem>

namespace Engine {

// The directory (not created). Falls back to ./floorbreaker-data when neither variable is usable.
std::filesystem::path UserDataDirectory();

} // namespace Engine
