// The temporary folder every test writes into.
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace TestSupport {

TempFolder::TempFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp rewrites the six X characters inside pattern, so the string must be writable and is
    // stored only afterwards, when it names the folder that was really created.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    _path = pattern;
}

TempFolder::~TempFolder() {
    if (_keep) return;
    // The error_code overload reports failure without throwing a filesystem error; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

void TempFolder::Write(const std::filesystem::path& name, std::string_view text) const {
    const std::filesystem::path file = _path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

} // namespace TestSupport
