/*
 * Parses CSV text into a table of terms and answers lookups in a current language, which is held
 * both as a name and as a column index. Loading parses and validates into local containers and
 * replaces the members only once everything has passed. Loading or choosing a language updates the
 * name and index together, then emits the change signal if the language differs. Lookups use the
 * index, falling back to the first column and then to the key.
 */
#include "engine/services/Localization.h"

#include <fstream>
#include <sstream>

namespace Engine {

namespace {

Localization* gCurrent = nullptr;

constexpr std::string_view kTaiwanAlias = "Taiwan";
constexpr std::string_view kTaiwanName = "Chinese (Taiwan)";

} // namespace

bool ParseCsv(std::string_view text, std::vector<std::vector<std::string>>& rows, std::string& error) {
    rows.clear();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3); // spreadsheets add a UTF-8 mark
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // Tells a quote that opens a field from one inside it: ab"c keeps its quote as plain text. At
    // the end of the text it also shows that a quoted but empty field was present.
    bool fieldStarted = false;
    int line = 1;
    int quoteLine = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes, two quotes stand for one and the second is skipped: "a""b" gives
                // a"b. A single quote ends the quoted part.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes belong to the field but still count, so a later
                // unclosed quote is reported at the line where it opened.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            quoteLine = line;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string has an unspecified value, so it is cleared before the next field
            // is built.
            field.clear();
            fieldStarted = false;
        } else if (c == '\n' || c == '\r') {
            // A carriage return followed by a line feed is consumed as one break; otherwise each
            // such row would be followed by an empty one.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(field));
            field.clear();
            fieldStarted = false;
            rows.push_back(std::move(row));
            row.clear();
            ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        error = "line " + std::to_string(quoteLine) + ": a quoted field is not closed";
        return false;
    }
    // Flushes a last row that has no line break. Text ending in a break adds nothing here, while a
    // final "a," still yields two fields because the row already holds one.
    if (fieldStarted || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return true;
}

Localization::Localization() = default;

Localization::~Localization() {
    if (gCurrent == this) gCurrent = nullptr;
}

Localization* Localization::Current() {
    return gCurrent;
}
void Localization::MakeCurrent() {
    gCurrent = this;
}

bool Localization::LoadCsvFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot open";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!LoadCsv(text.str(), error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool Localization::LoadCsv(std::string_view text, std::string& error) {
    std::vector<std::vector<std::string>> rows;
    if (!ParseCsv(text, rows, error)) return false;
    if (rows.empty() || rows[0].size() < 2 || rows[0][0] != "Key") {
        error = "line 1: the header must be Key followed by at least one language";
        return false;
    }
    std::vector<std::string> languages(rows[0].begin() + 1, rows[0].end());
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].empty()) {
            // Index 0 is the second column of the file, hence the 2 added for a column number
            // counted from 1.
            error = "line 1: language column " + std::to_string(i + 2) + " has no name";
            return false;
        }
    }
    // Filled apart from the members, so returning on a bad row leaves the loaded terms and
    // languages as they were.
    std::map<std::string, std::vector<std::string>, std::less<>> terms;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        auto& row = rows[r];
        if (row.size() == 1 && row[0].empty()) continue; // blank line
        // Counts parsed rows with the header as 1, which can differ from the text line when a
        // quoted field spans lines.
        const std::string where = "row " + std::to_string(r + 1);
        if (row.size() > languages.size() + 1) {
            error = where + ": " + std::to_string(row.size()) + " fields, the header has " +
                    std::to_string(languages.size() + 1);
            return false;
        }
        if (row[0].empty()) {
            error = where + ": the key is empty";
            return false;
        }
        std::vector<std::string> texts(row.begin() + 1, row.end());
        // A short row is padded with empty texts, so every stored term has one entry per language.
        // With three languages, "key,Hello" becomes Hello and two empty texts.
        texts.resize(languages.size());
        // emplace does not overwrite, so a false second value means an earlier row already used
        // the key.
        if (!terms.emplace(row[0], std::move(texts)).second) {
            error = where + ": the key \"" + row[0] + "\" appears twice";
            return false;
        }
    }
    _languages = std::move(languages);
    _terms = std::move(terms);
    // Keep the current language when the new terms have it; otherwise fall back to the first column.
    std::size_t column = 0;
    for (std::size_t i = 0; i < _languages.size(); ++i) {
        if (_languages[i] == _current) column = i;
    }
    const bool changed = _current != _languages[column];
    _currentColumn = column;
    _current = _languages[column];
    // Emitted after the terms, column and name are all in place, so a handler that asks for
    // translations gets the new ones. Reloading with the same language emits nothing.
    if (changed) LanguageChanged.Emit(_current);
    error.clear();
    return true;
}

bool Localization::SetCurrentLanguage(std::string_view name) {
    // The alias is mapped before the search, because the columns are matched by their full names.
    if (name == kTaiwanAlias) name = kTaiwanName;
    for (std::size_t i = 0; i < _languages.size(); ++i) {
        if (_languages[i] != name) continue;
        if (i != _currentColumn || _current != _languages[i]) {
            _currentColumn = i;
            _current = _languages[i];
            LanguageChanged.Emit(_current);
        }
        return true;
    }
    return false;
}

bool Localization::HasTerm(std::string_view key) const {
    return _terms.find(key) != _terms.end();
}

std::string Localization::GetTranslation(std::string_view key) const {
    const auto found = _terms.find(key);
    if (found == _terms.end() || found->second.empty()) return std::string(key);
    const auto& texts = found->second;
    if (_currentColumn < texts.size() && !texts[_currentColumn].empty()) return texts[_currentColumn];
    // Loading requires at least one language and pads each row, so index 0 exists here.
    if (!texts[0].empty()) return texts[0];
    return std::string(key);
}

ETextLanguage Localization::TextLanguage() const {
    if (_current == "Korean") return ETextLanguage::Korean;
    if (_current == kTaiwanName) return ETextLanguage::ChineseTraditional;
    return ETextLanguage::Default;
}

} // namespace Engine
