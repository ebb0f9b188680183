// Table texts as files under a resource root.
#include "tables/TableResources.h"

#include "core/DataDir.h"
#include "tables/TableLoadError.h"

#include <fstream>
#include <sstream>
#include <system_error>

#ifndef FB_TABLES_DEFAULT_ROOT
// Turns a resource path into a file below a root folder and reads it whole. FileFor decides which
// paths are acceptable; LoadText builds on it and returns nothing for an absent resource but
// throws TableLoadError for one it cannot read. Root and SetRoot share one process-wide setting,
// whereas FileFor and LoadText use just the root they are given. Both folder macros give way to
// values defined by the build.
#define FB_TABLES_DEFAULT_ROOT "assets/tables"
#endif
#ifndef FB_INSTALL_DATA_DIR
#define FB_INSTALL_DATA_DIR "/usr/share/floorbreaker"
#endif

namespace Varnel {
namespace {

constexpr std::string_view kPrefix = "CSV/";

std::filesystem::path& RootSetting() {
    // Set up on the first call, so the folder search runs then and not during static
    // initialisation. It also runs when that first call comes from SetRoot, whose value then
    // replaces the result.
    static std::filesystem::path root = TableResources::DefaultRoot();
    return root;
}

// Only plain names: a resource path never reaches outside the root.
bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // Dots and slashes are not in the set, so a name such as "../x" fails at its first
        // character and "a/b" at the slash.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace

std::filesystem::path TableResources::DefaultRoot() {
    // Found beside the executable first, so an installed or moved build reads its own tables; the folders
    // compiled in are only the last resort.
    const std::filesystem::path compiled(FB_TABLES_DEFAULT_ROOT);
    // The search appends "tables" to each folder it tries, so the compiled default is passed as
    // its parent: "assets" for "assets/tables".
    const std::optional<std::filesystem::path> found =
        Core::FindData("tables", {std::filesystem::path(FB_INSTALL_DATA_DIR), compiled.parent_path()});
    return found ? *found : compiled;
}

const std::filesystem::path& TableResources::Root() {
    return RootSetting();
}

void TableResources::SetRoot(std::filesystem::path root) {
    RootSetting() = std::move(root);
}

std::optional<std::filesystem::path> TableResources::FileFor(const std::filesystem::path& root,
                                                             std::string_view assetPath) {
    if (!assetPath.starts_with(kPrefix)) return std::nullopt;
    // "CSV/ItemTable" leaves "ItemTable", which becomes ItemTable.csv under the root. The prefix
    // test above keeps this substr within range.
    const std::string_view name = assetPath.substr(kPrefix.size());
    if (!IsPlainName(name)) return std::nullopt;
    return root / (std::string(name) + ".csv");
}

std::optional<std::string> TableResources::LoadText(const std::filesystem::path& root,
                                                    std::string_view assetPath) {
    const std::optional<std::filesystem::path> file = FileFor(root, assetPath);
    if (!file) return std::nullopt;
    std::error_code error;
    // The error_code overload keeps the library from throwing its own exception type. The error
    // must be tested before the result, because a failed query also returns false and would pass
    // for an absent file.
    const bool exists = std::filesystem::exists(*file, error);
    if (error) throw TableLoadError("cannot read " + std::string(assetPath) + ": " + error.message());
    if (!exists) return std::nullopt;
    if (!std::filesystem::is_regular_file(*file, error)) {
        throw TableLoadError("cannot read " + std::string(assetPath) + ": " + file->string() +
                             " is not a file");
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // A file that could not be opened is caught here. An empty file is not an error: inserting its
    // empty buffer sets the fail bit on text, not on in, so the result is an empty string.
    if (!in || in.bad())
        throw TableLoadError("cannot read " + std::string(assetPath) + " from " + file->string());
    return text.str();
}

} // namespace Varnel
