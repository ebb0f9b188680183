// The data search behind FindData: the executable's neighbourhood first, so a moved or installed build
// reads its own data rather than a source tree it was once built from.
#include "core/DataDir.h"

#include <cstdlib>
#include <system_error>

namespace Core {

namespace {
// Builds an ordered list of candidate folders and returns the first match on disk for a relative
// path. FindData chains the steps: DataRoots gathers the environment value and the executable's
// path, DataRootsFrom turns them into roots by path arithmetic alone, and FindDataIn probes the
// disk. Nothing is cached, so each lookup rebuilds the list.
constexpr int kLevelsUp = 4;
}

std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path makes DataRootsFrom skip the executable's folders.
    return error ? std::filesystem::path() : self;
}

std::vector<std::filesystem::path> DataRootsFrom(const std::filesystem::path& executable,
                                                 std::string_view environment,
                                                 const std::vector<std::filesystem::path>& fallbacks) {
    std::vector<std::filesystem::path> roots;
    if (!environment.empty()) roots.emplace_back(environment);
    if (!executable.empty()) {
        std::filesystem::path folder = executable.parent_path();
        // For /opt/fb/bin/x this visits /opt/fb/bin, /opt/fb, /opt and /; a relative bin/x stops
        // after bin, whose parent is empty.
        for (int level = 0; level <= kLevelsUp && !folder.empty(); ++level) {
            roots.push_back(folder / "share" / "floorbreaker");
            roots.push_back(folder / "assets");
            // The root is its own parent, so without this its two entries would repeat.
            if (folder == folder.root_path()) break;
            folder = folder.parent_path();
        }
    }
    roots.insert(roots.end(), fallbacks.begin(), fallbacks.end());
    return roots;
}

std::vector<std::filesystem::path> DataRoots(const std::vector<std::filesystem::path>& fallbacks) {
    const char* environment = std::getenv("FLOORBREAKER_DATA_DIR");
    // A null pointer cannot become a string_view; unset and empty both add no root.
    return DataRootsFrom(ExecutablePath(), environment ? environment : "", fallbacks);
}

std::optional<std::filesystem::path> FindDataIn(const std::vector<std::filesystem::path>& roots,
                                                const std::filesystem::path& relative) {
    for (const std::filesystem::path& root : roots) {
        std::error_code error;
        const std::filesystem::path candidate = root / relative;
        // With the error code, a root that cannot be examined counts as a miss instead of
        // throwing.
        if (std::filesystem::exists(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> FindData(const std::filesystem::path& relative,
                                              const std::vector<std::filesystem::path>& fallbacks) {
    return FindDataIn(DataRoots(fallbacks), relative);
}

} // namespace Core
