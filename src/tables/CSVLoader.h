// Cuts a table text into a header and rows of cell texts. No quoting, no trimming, no comments: what stands
// between two separators is the cell.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnel {

enum class ECsvSplitOptions {
    None,               // empty cells stay in the row
    RemoveEmptyEntries, // empty cells are dropped
};

class CSVLoader {
public:
    using Row = std::vector<std::string>;

    // Comma-separated; no loader for an empty text.
    static std::unique_ptr<CSVLoader> CreateCsvText(std::string_view text);
    // Tab-separated; no loader for an empty text.
    static std::unique_ptr<CSVLoader> CreateCsvTextTAB(std::string_view text);
    // The common form: every separator in the list cuts a cell (at least one, none empty).
    static std::unique_ptr<CSVLoader>
    CreateCsvText(std::string_view text, std::span<const std::string> separators, ECsvSplitOptions options);

    const std::vector<std::string>& ColumnNames() const { return _columnNames; }
    // The data rows in file order (the header is not among them).
    const std::vector<Row>& Data() const { return _rowTexts; }

    // The loader holds only its own texts, which go with it.
    void Dispose() {}

private:
    struct Token {};

public:
    // Only the Create functions can name the token.
    explicit CSVLoader(Token) {}

private:
    std::vector<std::string> _columnNames;
    std::vector<Row> _rowTexts;
};

} // namespace Varnel
