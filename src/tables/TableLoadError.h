// The one error type of table loading: a bad cell, a missing column, a short row, a duplicate key or an
// unreadable file. Where the error points into a file, the fields say where.
#pragma once

#include <stdexcept>
#include <string>

namespace Varnel {

class TableLoadError : public std::runtime_error {
public:
    explicit TableLoadError(const std::string& message) : std::runtime_error(message) {}
    TableLoadError(const std::string& message, std::string assetPath, int row, int col, std::string column,
                   std::string value)
        : std::runtime_error(message), _assetPath(std::move(assetPath)), _row(row), _col(col),
          _column(std::move(column)), _value(std::move(value)) {}

    // The resource path ("CSV/ItemTable"), empty when the error has no file.
    const std::string& AssetPath() const { return _assetPath; }
    // Data row (0-based, header not counted) and index in the record's column list; -1 when not known.
    int Row() const { return _row; }
    int Col() const { return _col; }
    const std::string& Column() const { return _column; }
    const std::string& Value() const { return _value; }

private:
    std::string _assetPath;
    int _row = -1;
    int _col = -1;
    std::string _column;
    std::string _value;
};

} // namespace Varnel
