// Texts by term key in the current language, read from terms.csv (a "Key" column, then one column per
// language: English, Korean, Russian, Chinese (Taiwan)). A term with no text shows its key, so a
// missing translation is visible rather than blank.
#pragma once

#include "core/Signal.h"
#include "engine/render/DrawList.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Localization {
public:
    Localization();
    ~Localization();
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Replaces the terms. On an error nothing changes and `error` says which line is wrong.
    bool LoadCsvFile(const std::filesystem::path& file, std::string& error);
    bool LoadCsv(std::string_view text, std::string& error);

    // Language names in column order ("English" first).
    const std::vector<std::string>& Languages() const { return _languages; }
    const std::string& CurrentLanguage() const { return _current; }
    // By its column name, or "Taiwan" for "Chinese (Taiwan)". False, with nothing changed, for a
    // language the terms do not have.
    bool SetCurrentLanguage(std::string_view name);

    bool HasTerm(std::string_view key) const;
    // The text of `key` in the current language; the English text where that cell is empty; the key
    // itself when the term is missing or has no text at all.
    std::string GetTranslation(std::string_view key) const;

    // Which regional glyph shapes the current language wants.
    ETextLanguage TextLanguage() const;

    // Raised with the new language name after every change.
    Core::Signal<std::string> LanguageChanged;

    // The localization the game uses (set by the application at start; null before).
    static Localization* Current();
    void MakeCurrent();

private:
    std::vector<std::string> _languages;
    std::map<std::string, std::vector<std::string>, std::less<>> _terms; // key -> text per language
    std::string _current;
    std::size_t _currentColumn = 0;
};

// Splits CSV text (RFC 4180: quoted fields may hold commas, quotes doubled, and line breaks) into rows.
// False with `error` set on an unterminated quote.
bool ParseCsv(std::string_view text, std::vector<std::vector<std::string>>& rows, std::string& error);

} // namespace Engine
