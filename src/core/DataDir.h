// Where a program finds its shipped data (tables, server configuration, asset packs) when no option names
// it: beside the executable in a relocatable install (<prefix>/bin/x finds <prefix>/share/floorbreaker), in
// the source tree of a build directory, or in the folders compiled in as a last resort.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace Core {

// The running program's own file (from /proc/self/exe); empty when it cannot be told.
std::filesystem::path ExecutablePath();

// The data roots to try, in order: $FLOORBREAKER_DATA_DIR when set; for each folder from the executable's
// up to four levels above it, <folder>/share/floorbreaker and <folder>/assets; then each of `fallbacks`.
std::vector<std::filesystem::path> DataRoots(const std::vector<std::filesystem::path>& fallbacks = {});

// The first of DataRoots(fallbacks) / `relative` that exists; none when no root holds it.
std::optional<std::filesystem::path> FindData(const std::filesystem::path& relative,
                                              const std::vector<std::filesystem::path>& fallbacks = {});

// The same search over explicit roots; what the two above share, and what tests call.
std::optional<std::filesystem::path> FindDataIn(const std::vector<std::filesystem::path>& roots,
                                                const std::filesystem::path& relative);
std::vector<std::filesystem::path> DataRootsFrom(const std::filesystem::path& executable,
                                                 std::string_view environment,
                                                 const std::vector<std::filesystem::path>& fallbacks);

} // namespace Core
