/*
 * Keeps int and bool preferences in memory and mirrors them to one JSON file. The constructor
 * loads the file once; after that, reads are answered from the map, and each real change rewrites
 * the whole file through Write. The last error text is shared by Load and Write, and a successful
 * write clears it, including a message left from loading.
 */
#include "engine/services/PlayerPrefs.h"

#include "core/AtomicFile.h"
#include "engine/services/UserDataDirectory.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace Engine {

namespace {

// Not owned: it points at whichever instance last called MakeCurrent.
PlayerPrefs* gCurrent = nullptr;

} // namespace

PlayerPrefs::PlayerPrefs(std::filesystem::path file) : _file(std::move(file)) {
    Load();
}

PlayerPrefs::~PlayerPrefs() {
    // Destroying an instance that has since been replaced as current must not unset its
    // replacement.
    if (gCurrent == this) gCurrent = nullptr;
}

std::filesystem::path PlayerPrefs::DefaultFile() {
    return UserDataDirectory() / "prefs.json";
}

PlayerPrefs* PlayerPrefs::Current() {
    return gCurrent;
}
void PlayerPrefs::MakeCurrent() {
    gCurrent = this;
}

void PlayerPrefs::Load() {
    std::error_code ec;
    // A missing file is the normal first start: no values, no error, and getters return the
    // caller's defaults.
    if (!std::filesystem::exists(_file, ec)) return;
    std::ifstream in(_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string problem;
    try {
        const auto root = nlohmann::json::parse(text.str());
        // Valid JSON such as [1, 2] has no keys to read, so it takes the same path as a parse
        // error.
        if (!root.is_object()) throw std::runtime_error("the top level is not an object");
        for (const auto& [key, value] : root.items()) {
            if (value.is_boolean()) {
                _values.emplace(key, value.get<bool>());
            } else if (value.is_number_integer() &&
                       value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                       value.get<std::int64_t>() <= std::numeric_limits<int>::max()) {
                // Compared as 64-bit before narrowing: 3000000000 is above the int maximum of
                // 2147483647 and is ignored instead of being cut to another number.
                _values.emplace(key, static_cast<int>(value.get<std::int64_t>()));
            } else {
                // One odd value does not cost the player the others; it is dropped at the next write.
                _lastError = _file.string() + ": \"" + key + "\" is neither an int nor a bool; ignored";
            }
        }
        return;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    _values.clear();
    std::filesystem::path aside = _file;
    aside += ".corrupt";
    // The error-code form does not throw, so a failed rename still lets the game start; the
    // message mentions the kept copy only if the rename worked.
    std::filesystem::rename(_file, aside, ec);
    _lastError = _file.string() + " is not a preferences file (" + problem + "); starting from defaults" +
                 (ec ? std::string() : ", the old file is kept as " + aside.string());
}

bool PlayerPrefs::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) const {
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    if (const int* value = std::get_if<int>(&found->second)) return *value;
    // A value stored as a bool reads as 1 or 0, so the getter need not match the setter that was
    // used.
    return std::get<bool>(found->second) ? 1 : 0;
}

bool PlayerPrefs::GetBool(std::string_view key, bool defaultValue) const {
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    if (const bool* value = std::get_if<bool>(&found->second)) return *value;
    // The reverse conversion: any stored int but 0 is true, so 2 reads as true.
    return std::get<int>(found->second) != 0;
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void PlayerPrefs::SetBool(std::string_view key, bool value) {
    Set(key, value);
}

void PlayerPrefs::Set(std::string_view key, Value value) {
    const auto found = _values.find(key);
    if (found != _values.end()) {
        // Equality covers the type as well as the value: setting int 1 over a stored true counts
        // as a change and is written, while setting true again costs no disk access.
        if (found->second == value) return;
        found->second = value;
    } else {
        _values.emplace(std::string(key), value);
    }
    Write();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    const auto found = _values.find(key);
    if (found == _values.end()) return;
    _values.erase(found);
    Write();
}

void PlayerPrefs::DeleteAll() {
    if (_values.empty()) return;
    _values.clear();
    Write();
}

// Rebuilds the file from the map alone, so entries that Load ignored are gone afterwards.
bool PlayerPrefs::Write() {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : _values) {
        if (const int* number = std::get_if<int>(&value)) {
            root[key] = *number;
        } else {
            root[key] = std::get<bool>(value);
        }
    }
    const std::string text = root.dump(2) + "\n";

    std::error_code ec;
    const std::filesystem::path dir = _file.parent_path();
    // The error code is not examined here; if the directory could not be made, the write below
    // fails and supplies the message.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::string error;
    if (!Core::WriteFileAtomically(_file, text, error)) {
        // The old file stays as it was; the values stay in memory and go out with the next write.
        _lastError = error;
        return false;
    }
    _lastError.clear();
    return true;
}

} // namespace Engine
