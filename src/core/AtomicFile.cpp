// The one way files are replaced: temp file, write, fsync, rename, fsync of the folder.
#include "core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace Core {

namespace {

// One replacement under way; the temp file goes again unless the rename has happened.
class Replacement {
public:
    Replacement(const std::filesystem::path& file, const AtomicWriteOptions& options, std::string& error)
        : _file(file), _options(options), _error(error) {
        _temp = file;
        _temp += options.tempSuffix;
    }
    ~Replacement() {
        if (_fd >= 0) ::close(_fd);
        std::error_code ignored;
        if (!_renamed) std::filesystem::remove(_temp, ignored);
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // A leftover is removed first so that the file is ours, new, and created with `mode`.
    bool Create() {
        if (!Step(EAtomicWriteStep::Create)) return false;
        std::error_code ignored;
        std::filesystem::remove(_temp, ignored);
        _fd = ::open(_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, _options.mode);
        return _fd >= 0 || Fail(_temp);
    }

    bool Write(std::string_view bytes) {
        if (!Step(EAtomicWriteStep::Write)) return false;
        while (!bytes.empty()) {
            const ssize_t n = ::write(_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail(_temp);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // The file is created by us, with our permissions, and then written by name by another library;
    // it is opened again only to be flushed.
    bool Fill(const AtomicFill& fill) {
        if (!Step(EAtomicWriteStep::Write)) return false;
        ::close(_fd);
        _fd = -1;
        if (!fill(_temp, _error)) return false;
        _fd = ::open(_temp.c_str(), O_RDONLY | O_CLOEXEC);
        return _fd >= 0 || Fail(_temp);
    }

    bool SyncAndClose() {
        if (!Step(EAtomicWriteStep::Sync)) return false;
        if (::fsync(_fd) != 0) return Fail(_temp);
        if (!Step(EAtomicWriteStep::Close)) return false;
        const int fd = _fd;
        _fd = -1;
        return ::close(fd) == 0 || Fail(_temp);
    }

    bool RenameIntoPlace() {
        if (!Step(EAtomicWriteStep::Rename)) return false;
        if (::rename(_temp.c_str(), _file.c_str()) != 0) return Fail(_file);
        _renamed = true;
        SyncFolder();
        return true;
    }

private:
    // Makes the rename itself durable. The new file is in place already and is read back whole, so
    // the replacement stands even if this fails (some file systems refuse to flush a folder).
    void SyncFolder() {
        if (!Step(EAtomicWriteStep::SyncFolder)) return;
        const std::filesystem::path folder = _file.has_parent_path() ? _file.parent_path() : ".";
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    }

    bool Step(EAtomicWriteStep step) {
        if (!_options.probe || _options.probe(step)) return true;
        errno = EIO;
        return Fail(_temp);
    }
    bool Fail(const std::filesystem::path& what) {
        _error = what.string() + ": " + std::strerror(errno);
        return false;
    }

    const std::filesystem::path& _file;
    const AtomicWriteOptions& _options;
    std::string& _error;
    std::filesystem::path _temp;
    int _fd = -1;
    bool _renamed = false;
};

} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                         const AtomicWriteOptions& options) {
    Replacement replacement(file, options, error);
    return replacement.Create() && replacement.Write(bytes) && replacement.SyncAndClose() &&
           replacement.RenameIntoPlace();
}

bool ReplaceFileAtomically(const std::filesystem::path& file, const AtomicFill& fill, std::string& error,
                           const AtomicWriteOptions& options) {
    Replacement replacement(file, options, error);
    return replacement.Create() && replacement.Fill(fill) && replacement.SyncAndClose() &&
           replacement.RenameIntoPlace();
}

} // namespace Core
