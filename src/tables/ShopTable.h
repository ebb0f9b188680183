// The shop table: the offers of the shop tab, in the order the shop shows them.
#pragma once

#include "tables/Column.h"
#include "tables/TableData.h"
#include "tables/TableDataList.h"

#include <array>
#include <memory>
#include <span>
#include <string>

namespace Varnel {

enum class EShopType : int { None = 0, Google = 1, Apple = 2 };
enum class EPayType : int { Diamond = 1 };

inline constexpr std::array<EnumMember, 3> kEShopTypeMembers{{{"None", 0}, {"Google", 1}, {"Apple", 2}}};
inline constexpr EnumInfo kEShopTypeInfo{"EShopType", kEShopTypeMembers};
constexpr const EnumInfo& EnumInfoOf(EShopType) {
    return kEShopTypeInfo;
}

inline constexpr std::array<EnumMember, 1> kEPayTypeMembers{{{"Diamond", 1}}};
inline constexpr EnumInfo kEPayTypeInfo{"EPayType", kEPayTypeMembers};
constexpr const EnumInfo& EnumInfoOf(EPayType) {
    return kEPayTypeInfo;
}

class ShopTableData : public TableData<int> {
public:
    using EShopType = Varnel::EShopType;
    using EPayType = Varnel::EPayType;

    EShopType type = EShopType::None;
    EPayType paytype{}; // 0 until read: no member
    std::string name;   // translation term of the title
    std::string spritename;
    int rewardcount = 0; // gold granted
    int consume = 0;     // price in diamonds of a Diamond row

    // type, paytype, name, spritename, rewardcount, consume, key
    static std::span<const Column<ShopTableData>> Columns();

    void Init() override { TableData::Init(); }
    std::shared_ptr<ShopTableData> Clone() const { return std::make_shared<ShopTableData>(*this); }

protected:
    std::shared_ptr<TableData<int>> CloneRecord() const override { return Clone(); }
};

class ShopTable : public TableDataList<int, ShopTableData> {
public:
    using Data = ShopTableData;
    using EShopType = Varnel::EShopType;
    using EPayType = Varnel::EPayType;
};

} // namespace Varnel
