// The player's stored preferences: a small key-value file of ints and bools ("logintype", "language",
// "soundplay", "mode"). Every change is written at once and atomically: the new file is written beside
// the old one and renamed over it, so a crash mid-write leaves the previous file whole.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class PlayerPrefs {
public:
    // Loads `file` if it exists. A file that cannot be read as preferences is moved aside to
    // "<file>.corrupt" (kept for inspection) and the preferences start empty.
    explicit PlayerPrefs(std::filesystem::path file);
    ~PlayerPrefs();
    PlayerPrefs(const PlayerPrefs&) = delete;
    PlayerPrefs& operator=(const PlayerPrefs&) = delete;

    // prefs.json in the user's data directory.
    static std::filesystem::path DefaultFile();

    bool HasKey(std::string_view key) const;
    // A stored bool reads as 0 or 1.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // A stored int reads as true when it is not 0.
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    void SetInt(std::string_view key, int value);
    void SetBool(std::string_view key, bool value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Why the last load or write failed; empty when it did not.
    const std::string& LastError() const { return _lastError; }
    const std::filesystem::path& File() const { return _file; }

    // The preferences the game uses (set by the application at start; null before).
    static PlayerPrefs* Current();
    void MakeCurrent();

private:
    using Value = std::variant<int, bool>;

    void Load();
    void Set(std::string_view key, Value value);
    bool Write();

    std::filesystem::path _file;
    std::map<std::string, Value, std::less<>> _values;
    std::string _lastError;
};

} // namespace Engine
