// Base of every table record: the key, the life-cycle hooks the reader calls, and the shallow copy.
#pragma once

#include "tables/Column.h"

#include <memory>
#include <utility>

namespace Varnel {

template <typename KEY> class TableData {
public:
    KEY key{};

    TableData() = default;
    TableData(const TableData&) = default;
    TableData& operator=(const TableData&) = default;
    virtual ~TableData() = default;

    virtual void Dispose() { DeInit(); }
    // Called once after all columns of a row have been stored.
    virtual void Init() {}
    virtual void DeInit() {}

    bool Equals(const KEY& other) const { return other == key; }

    // A shallow copy of the same record type. Record types hide this with a typed Clone() of their own;
    // this one serves code that holds only the base.
    std::shared_ptr<TableData> Clone() const { return CloneRecord(); }

protected:
    virtual std::shared_ptr<TableData> CloneRecord() const { return std::make_shared<TableData>(*this); }
};

// The inherited `key` column, which ends every record type's column list.
template <typename R> constexpr Column<R> KeyColumn() {
    using Key = decltype(std::declval<R>().key);
    return IntColumn<R, &TableData<Key>::key>("key");
}

} // namespace Varnel
