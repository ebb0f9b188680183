// The reader's one message format for a cell that does not convert.
#include "tables/MTCsvParse.h"

namespace Varnel {

// Builds the text that MTCsvParse::TrySetProperty puts into its TableLoadError, appending path,
// position, cell text, column name and converter error to one string.
std::string TrySetPropertyMessage(std::string_view assetPath, int row, int col, std::string_view value,
                                  std::string_view columnName, std::string_view error) {
    std::string message;
    // 128 leaves room for the fixed wording; a longer message only makes the string grow.
    message.reserve(128 + assetPath.size() + value.size() + error.size());
    message += "[ ";
    message += kMTCsvParseTypeName;
    message += ".TrySetProperty() Error ] path(";
    message += assetPath;
    message += "), row(";
    message += std::to_string(row);
    message += "), col(";
    message += std::to_string(col);
    message += "), Value(";
    message += value;
    message += "), PropertyInfo.Name(";
    message += columnName;
    message += "), Exception.ToString(";
    message += error;
    message += ")";
    return message;
}

} // namespace Varnel
