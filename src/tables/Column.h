// How a record type declares its columns: one descriptor per column with its name, its value type and how a
// value is stored into (and read back from) a record. The reader, the checker and the balance tools all walk
// the same list, so a column is named in exactly one place.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Varnel {

// ---- Enumerations -----------------------------------------------------------------------------------------

struct EnumMember {
    std::string_view name;
    int value;
};

// What a table enumeration knows of itself: its name and its members with their values.
struct EnumInfo {
    std::string_view name;
    std::span<const EnumMember> members;

    constexpr const EnumMember* FindByName(std::string_view memberName) const {
        for (const auto& member : members) {
            if (member.name == memberName) return &member;
        }
        return nullptr;
    }
    constexpr const EnumMember* FindByValue(int value) const {
        for (const auto& member : members) {
            if (member.value == value) return &member;
        }
        return nullptr;
    }
    // The member's name, or empty for a value that no member has (a cell may hold any number).
    constexpr std::string_view NameOf(int value) const {
        const EnumMember* member = FindByValue(value);
        return member ? member->name : std::string_view{};
    }
};

// Every table enumeration provides `const EnumInfo& EnumInfoOf(E)` next to its declaration.
template <typename E>
concept TableEnum = std::is_enum_v<E> && requires(E e) {
    { EnumInfoOf(e) } -> std::same_as<const EnumInfo&>;
};

template <TableEnum E> std::string_view EnumName(E value) {
    return EnumInfoOf(value).NameOf(static_cast<int>(value));
}

// ---- Cell conversion
// ----------------------------------------------------------------------------------------

// A conversion either gives a value or the text of what went wrong.
struct CellResult {
    std::optional<int> value;
    std::string error;
};

// Optional white space around, an optional sign, decimal digits, inside the signed 32-bit range.
CellResult ParseIntCell(std::string_view text);
// White space around is ignored; a member name (case-sensitive) or a decimal integer, taken as it is.
CellResult ParseEnumCell(std::string_view text, const EnumInfo& info);

// ---- Column descriptors
// -------------------------------------------------------------------------------------

enum class EColumnType { Int, Text, Enum };

template <typename R> struct Column {
    std::string_view name;
    EColumnType type;
    const EnumInfo* enumInfo; // Enum columns only
    // Int and Enum columns store and read the underlying integer; Text columns the text.
    void (*setInt)(R&, int);
    int (*getInt)(const R&);
    void (*setText)(R&, std::string_view);
    const std::string& (*getText)(const R&);
};

namespace ColumnDetail {
template <typename R, auto Member> void SetInt(R& record, int value) {
    using Field = std::remove_cvref_t<decltype(record.*Member)>;
    record.*Member = static_cast<Field>(value);
}
template <typename R, auto Member> int GetInt(const R& record) {
    return static_cast<int>(record.*Member);
}
template <typename R, auto Member> void SetText(R& record, std::string_view value) {
    record.*Member = std::string(value);
}
template <typename R, auto Member> const std::string& GetText(const R& record) {
    return record.*Member;
}
} // namespace ColumnDetail

// `Member` may name a field of R or of one of its bases (the inherited `key`).
template <typename R, auto Member> constexpr Column<R> IntColumn(std::string_view name) {
    return {name,
            EColumnType::Int,
            nullptr,
            &ColumnDetail::SetInt<R, Member>,
            &ColumnDetail::GetInt<R, Member>,
            nullptr,
            nullptr};
}
template <typename R, auto Member> constexpr Column<R> TextColumn(std::string_view name) {
    return {name,
            EColumnType::Text,
            nullptr,
            nullptr,
            nullptr,
            &ColumnDetail::SetText<R, Member>,
            &ColumnDetail::GetText<R, Member>};
}
template <typename R, auto Member>
constexpr Column<R> EnumColumn(std::string_view name, const EnumInfo& info) {
    return {name,
            EColumnType::Enum,
            &info,
            &ColumnDetail::SetInt<R, Member>,
            &ColumnDetail::GetInt<R, Member>,
            nullptr,
            nullptr};
}

// The column's value in a record as the cell text that would read back to it (enumerations by name where a
// member has the value).
template <typename R> std::string CellText(const Column<R>& column, const R& record) {
    switch (column.type) {
    case EColumnType::Text:
        return column.getText(record);
    case EColumnType::Enum: {
        const int value = column.getInt(record);
        const std::string_view name = column.enumInfo->NameOf(value);
        return name.empty() ? std::to_string(value) : std::string(name);
    }
    case EColumnType::Int:
        break;
    }
    return std::to_string(column.getInt(record));
}

} // namespace Varnel
