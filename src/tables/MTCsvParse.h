// Turns the rows of a split table text into records of one record type, matching header cells to the type's
// declared columns by exact name.
#pragma once

#include "tables/CSVLoader.h"
#include "tables/Column.h"
#include "tables/OrderedMap.h"
#include "tables/TableLoadError.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Varnel {

// The type name that the reader's messages carry.
inline constexpr std::string_view kMTCsvParseTypeName = "MTCsvParse`2";

// "[ MTCsvParse`2.TrySetProperty() Error ] path(..), row(..), col(..), Value(..), PropertyInfo.Name(..),
// Exception.ToString(..)"
std::string TrySetPropertyMessage(std::string_view assetPath, int row, int col, std::string_view value,
                                  std::string_view columnName, std::string_view error);

// Fills VALUE records from split table text, guided by the column list that VALUE::Columns()
// declares. The constructor looks up the header position of each column once. ToDictionary and
// GetAt then pass the cells of a row to SetCell, which checks that the cell exists and hands it to
// TrySetProperty to convert and store; ToList builds on GetAt. A failure raises TableLoadError, so
// no partly filled map or list is returned. The parser owns its CSVLoader until Dispose, which
// also drops the columns.
template <typename KEY, typename VALUE> class MTCsvParse {
public:
    static_assert(std::is_same_v<KEY, int>, "table keys are signed 32-bit integers");
    static_assert(std::is_default_constructible_v<VALUE>, "records are created with all fields at defaults");

    using Map = OrderedMap<KEY, std::shared_ptr<const VALUE>>;

    // _columns only views the list, so VALUE::Columns() must return a span over storage that
    // outlives the parser, such as a static array.
    MTCsvParse(std::unique_ptr<CSVLoader> csv, std::string assetPath)
        : _csv(std::move(csv)), _AssetPath(std::move(assetPath)), _columns(VALUE::Columns()) {
        _headerPositions.reserve(_columns.size());
        // Without a loader the header counts as empty, and each column gets position -1.
        const std::vector<std::string>& header = _csv ? _csv->ColumnNames() : kNoHeader();
        for (std::size_t col = 0; col < _columns.size(); ++col) {
            int position = -1;
            for (std::size_t cell = 0; cell < header.size(); ++cell) {
                if (header[cell] == _columns[col].name) {
                    position = static_cast<int>(cell);
                    // The first match wins when the header repeats a name.
                    break;
                }
            }
            _headerPositions.push_back(position);
            if (_columns[col].name == "key") _keyColumn = static_cast<int>(col);
        }
    }
    MTCsvParse(const MTCsvParse&) = delete;
    MTCsvParse& operator=(const MTCsvParse&) = delete;

    // Header position of each column of the record type, -1 where the header lacks it.
    const std::vector<int>& HeaderPositions() const { return _headerPositions; }
    // Index of the inherited `key` column in the column list, or -1.
    int KeyColumnIndex() const { return _keyColumn; }

    // The 0 for a missing loader keeps the row loops and GetAt's range check from reaching
    // SetCell, which uses _csv without a test.
    std::size_t GetCount() const { return _csv ? _csv->Data().size() : 0; }

    // Keyed by the column whose header position is `keyIndex`. Any error ends the whole call.
    Map ToDictionary(int keyIndex) const {
        // keyIndex is a header position, not an index into _columns, so it is translated first.
        // With the header key,type,atk,hp,grade and the columns of EquipTableData, keyIndex 0
        // gives keyCol 4.
        int keyCol = -1;
        for (std::size_t col = 0; col < _columns.size(); ++col) {
            if (_headerPositions[col] == keyIndex) {
                keyCol = static_cast<int>(col);
                break;
            }
        }
        Map map;
        map.Reserve(GetCount());
        for (std::size_t row = 0; row < GetCount(); ++row) {
            auto record = std::make_shared<VALUE>();
            for (std::size_t col = 0; col < _columns.size(); ++col) {
                SetCell(*record, static_cast<int>(row), static_cast<int>(col));
                if (static_cast<int>(col) == keyCol) {
                    // Enum columns are stored through setInt as well, yet only an Int column may
                    // serve as the key.
                    if (_columns[col].type != EColumnType::Int) {
                        throw TableLoadError(ErrorPrefix("ToDictionary") + "path(" + _AssetPath +
                                                 "): key column '" + std::string(_columns[col].name) +
                                                 "' does not hold integer keys",
                                             _AssetPath, static_cast<int>(row), static_cast<int>(col),
                                             std::string(_columns[col].name), "");
                    }
                    const KEY key = _columns[col].getInt(*record);
                    // The record enters the map before its later columns are filled. The map holds
                    // a pointer to the same object, so its entry still ends up complete.
                    if (!map.Insert(key, record)) {
                        throw TableLoadError(ErrorPrefix("ToDictionary") + "path(" + _AssetPath + "), row(" +
                                                 std::to_string(row) + "): duplicate key " +
                                                 std::to_string(key),
                                             _AssetPath, static_cast<int>(row), static_cast<int>(col),
                                             std::string(_columns[col].name), std::to_string(key));
                    }
                }
            }
            // Runs after the column loop, so Init finds each column of the row already set.
            record->Init();
        }
        return map;
    }

    // One record from data row `row` (0-based), without Init.
    std::shared_ptr<VALUE> GetAt(int row) const {
        if (row < 0 || static_cast<std::size_t>(row) >= GetCount()) {
            throw TableLoadError(ErrorPrefix("GetAt") + "path(" + _AssetPath + "), row(" +
                                 std::to_string(row) + ") is not a data row");
        }
        auto record = std::make_shared<VALUE>();
        for (std::size_t col = 0; col < _columns.size(); ++col)
            SetCell(*record, row, static_cast<int>(col));
        return record;
    }

    // Every row in file order, each initialised.
    std::vector<std::shared_ptr<VALUE>> ToList() const {
        // No map is built here, so rows with equal keys are all kept.
        std::vector<std::shared_ptr<VALUE>> list;
        list.reserve(GetCount());
        for (std::size_t row = 0; row < GetCount(); ++row) {
            list.push_back(GetAt(static_cast<int>(row)));
            list.back()->Init();
        }
        return list;
    }

    // Converts `text` for the column `property` and stores it; a failure raises the TrySetProperty error.
    void TrySetProperty(VALUE& value, std::string_view text, int row, int col,
                        const Column<VALUE>& property) const {
        // Text needs no conversion, so an empty cell is accepted as it stands.
        if (property.type == EColumnType::Text) {
            property.setText(value, text);
            return;
        }
        const CellResult converted =
            property.type == EColumnType::Enum ? ParseEnumCell(text, *property.enumInfo) : ParseIntCell(text);
        // The throw comes before setInt, so a cell that does not convert leaves its field
        // unchanged.
        if (!converted.value) {
            throw TableLoadError(
                TrySetPropertyMessage(_AssetPath, row, col, text, property.name, converted.error), _AssetPath,
                row, col, std::string(property.name), std::string(text));
        }
        property.setInt(value, *converted.value);
    }

    // Positions and columns are emptied together because the loops run over _columns and index
    // _headerPositions. Afterwards GetCount gives 0, ToDictionary and ToList return empty results,
    // and a second call changes nothing.
    void Dispose() {
        if (_csv) _csv->Dispose();
        _csv.reset();
        _headerPositions.clear();
        _columns = {};
        _keyColumn = -1;
    }

private:
    // Returns a static because the constructor keeps a reference to the result.
    static const std::vector<std::string>& kNoHeader() {
        static const std::vector<std::string> none;
        return none;
    }

    std::string ErrorPrefix(std::string_view operation) const {
        return "[ " + std::string(kMTCsvParseTypeName) + "." + std::string(operation) + "() Error ] ";
    }

    // The caller must pass a row below GetCount() and a col below _columns.size(); neither is
    // checked here.
    void SetCell(VALUE& record, int row, int col) const {
        const Column<VALUE>& column = _columns[col];
        const int position = _headerPositions[col];
        const CSVLoader::Row& cells = _csv->Data()[row];
        if (position < 0) {
            throw TableLoadError(ErrorPrefix("ToDictionary") + "path(" + _AssetPath + "), row(" +
                                     std::to_string(row) + "): column '" + std::string(column.name) +
                                     "' is not in the header",
                                 _AssetPath, row, col, std::string(column.name), "");
        }
        // A row can be shorter than the header. Position 4 needs five cells, so a row of 4 fails
        // with "needs cell 5".
        if (static_cast<std::size_t>(position) >= cells.size()) {
            throw TableLoadError(ErrorPrefix("ToDictionary") + "path(" + _AssetPath + "), row(" +
                                     std::to_string(row) + "): the row has " + std::to_string(cells.size()) +
                                     " cell(s), column '" + std::string(column.name) + "' needs cell " +
                                     std::to_string(position + 1),
                                 _AssetPath, row, col, std::string(column.name), "");
        }
        // Here row and col count from 0, and col is the index in the column list, not the header
        // position.
        TrySetProperty(record, cells[position], row, col, column);
    }

    std::unique_ptr<CSVLoader> _csv;
    std::string _AssetPath;
    std::span<const Column<VALUE>> _columns;
    // Parallel to _columns: entry i belongs to column i.
    std::vector<int> _headerPositions;
    int _keyColumn = -1;
};

} // namespace Varnel
