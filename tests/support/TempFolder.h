// A fresh folder of the test's own under the system's temporary directory (mkdtemp, so parallel runs
// from other checkouts never share it), removed with the object unless Keep() was called.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace TestSupport {

class TempFolder {
public:
    // `prefix` names the folder, so a leftover says which tests made it.
    explicit TempFolder(std::string_view prefix = "fb-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    // Writes a file in the folder, whole, creating the folders on its way.
    void Write(const std::filesystem::path& name, std::string_view text) const;
    // Leaves the folder for a person to look at (a failing frame, say).
    void Keep() { _keep = true; }

private:
    std::filesystem::path _path;
    bool _keep = false;
};

} // namespace TestSupport
