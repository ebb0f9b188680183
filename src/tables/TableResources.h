// Where the table texts live: a resource path "CSV/<Name>" is the file <root>/<Name>.csv. The root defaults
// to the "tables" folder Core::FindData finds (an install's share folder, else the source tree's assets).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Varnel {

class TableResources {
public:
    static std::filesystem::path DefaultRoot();
    // The root used by TableDataList::LoadCSV(path) and TableManager::Init(); main thread only.
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);

    // The file a resource path names under `root`; none for a path that is not "CSV/<plain name>".
    static std::optional<std::filesystem::path> FileFor(const std::filesystem::path& root,
                                                        std::string_view assetPath);
    // The resource's whole text; none when there is no such resource. A file that exists but cannot be read
    // raises TableLoadError.
    static std::optional<std::string> LoadText(const std::filesystem::path& root, std::string_view assetPath);
};

} // namespace Varnel
