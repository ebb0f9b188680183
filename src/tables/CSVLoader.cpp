// Cutting a table text into lines and cells.
#include "tables/CSVLoader.h"

#include <stdexcept>

namespace Varnel {
namespace {

// CR LF first, then the two characters backslash and n: both become LF; a lone CR also ends a line, so it
// becomes LF too. One pass gives the same result, since neither replacement can form the other's pattern.
std::string NormaliseLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t special = i;
        while (special < text.size() && text[special] != '\r' && text[special] != '\\')
            ++special;
        if (special == text.size()) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, special - i));
        const bool pairs = special + 1 < text.size() &&
                           (text[special] == '\r' ? text[special + 1] == '\n' : text[special + 1] == 'n');
        if (text[special] == '\r') {
            out += '\n';
        } else {
            out += pairs ? '\n' : '\\';
        }
        i = special + (pairs ? 2 : 1);
    }
    return out;
}

void Cut(std::string_view line, std::span<const std::string> separators, ECsvSplitOptions options,
         std::vector<std::string>& cells) {
    auto push = [&](std::string_view cell) {
        if (options == ECsvSplitOptions::None || !cell.empty()) cells.emplace_back(cell);
    };
    std::size_t start = 0;
    if (separators.size() == 1 && separators.front().size() == 1) {
        const char separator = separators.front().front();
        for (std::size_t at = line.find(separator); at != std::string_view::npos;
             at = line.find(separator, start)) {
            push(line.substr(start, at - start));
            start = at + 1;
        }
        push(line.substr(start));
        return;
    }
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t matched = 0;
        for (const auto& separator : separators) {
            if (line.compare(i, separator.size(), separator) == 0) {
                matched = separator.size();
                break;
            }
        }
        if (matched == 0) {
            ++i;
            continue;
        }
        push(line.substr(start, i - start));
        i += matched;
        start = i;
    }
    push(line.substr(start));
}

} // namespace

std::unique_ptr<CSVLoader> CSVLoader::CreateCsvText(std::string_view text) {
    static const std::string kComma[] = {","};
    return CreateCsvText(text, kComma, ECsvSplitOptions::None);
}

std::unique_ptr<CSVLoader> CSVLoader::CreateCsvTextTAB(std::string_view text) {
    static const std::string kTab[] = {"\t"};
    return CreateCsvText(text, kTab, ECsvSplitOptions::None);
}

std::unique_ptr<CSVLoader> CSVLoader::CreateCsvText(std::string_view text,
                                                    std::span<const std::string> separators,
                                                    ECsvSplitOptions options) {
    if (separators.empty()) throw std::invalid_argument("CSVLoader: no separator given");
    for (const auto& separator : separators) {
        if (separator.empty()) throw std::invalid_argument("CSVLoader: an empty separator cuts nothing");
    }
    if (text.empty()) return nullptr;

    const std::string normalised = NormaliseLineBreaks(text);
    const std::string_view all = normalised;
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = all.find('\n'); at != std::string_view::npos; at = all.find('\n', start)) {
        lines.push_back(all.substr(start, at - start));
        start = at + 1;
    }
    // A final line break ends the last line; it does not begin another.
    if (start < all.size()) lines.push_back(all.substr(start));

    // The text is not empty, so there is at least the header line.
    auto loader = std::make_unique<CSVLoader>(Token{});
    Cut(lines.front(), separators, options, loader->_columnNames);
    loader->_rowTexts.resize(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        loader->_rowTexts[i - 1].reserve(loader->_columnNames.size());
        Cut(lines[i], separators, options, loader->_rowTexts[i - 1]);
    }
    return loader;
}

} // namespace Varnel
