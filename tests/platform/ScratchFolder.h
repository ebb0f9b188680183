// A fresh folder of the test's own under the system's temporary directory (mkdtemp, so parallel runs
// from other checkouts never share it), removed with the object unless Keep() was called.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Engine::Testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fb-platform-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        _path = pattern;
    }
    ~ScratchFolder() {
        if (_keep) return;
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    // Leaves the folder for a person to look at (a failing frame, say).
    void Keep() { _keep = true; }

private:
    std::filesystem::path _path;
    bool _keep = false;
};

} // namespace Engine::Testing
