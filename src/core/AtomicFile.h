// Replacing a file so that a crash or a power cut at any moment leaves either the old file whole or the
// new one whole: written beside it, flushed, renamed over it, and the folder flushed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Core {

// The steps of a replacement, in the order they run.
enum class EAtomicWriteStep : std::uint8_t { Create, Write, Sync, Close, Rename, SyncFolder };

struct AtomicWriteOptions {
    // Permissions the new file is created with, before the umask; it never exists with wider ones.
    unsigned mode = 0644;
    // Appended to the file's name for the file being written; a leftover of a crash is replaced.
    std::string tempSuffix = ".tmp";
    // For tests: called before each step; false fails that step the way the system would (a folder
    // that cannot be flushed does not undo the rename before it).
    std::function<bool(EAtomicWriteStep)> probe;
};

// Replaces `file` by `bytes`. On failure the old file (if any) is untouched, nothing is left beside it,
// and `error` says what failed.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                         const AtomicWriteOptions& options = {});

// Writes the file the same way when another library must write it by name (an image encoder, a
// database copy): `fill` writes the whole new file at the path it is given, or says why not.
using AtomicFill = std::function<bool(const std::filesystem::path& temp, std::string& error)>;
bool ReplaceFileAtomically(const std::filesystem::path& file, const AtomicFill& fill, std::string& error,
                           const AtomicWriteOptions& options = {});

} // namespace Core
