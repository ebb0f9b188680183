// Reply members in the forms the client reads: goods and item entries hold JSON numbers only, since
// the client parses their serialised form, where a quoted number does not convert.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace GameServer::Test {

inline void ExpectItemEntry(const nlohmann::json& entry) {
    ASSERT_TRUE(entry.is_object()) << entry;
    EXPECT_EQ(entry.size(), 6u) << entry;
    for (const char* member : {"itemkey", "invenkey", "batched", "level", "count", "grade"}) {
        EXPECT_TRUE(entry.contains(member) && entry[member].is_number_integer()) << member << " in " << entry;
    }
}

// The goods of a reply as itemkey -> count, after checking their form.
inline std::map<std::int64_t, std::int64_t> GoodsOf(const nlohmann::json& reply) {
    std::map<std::int64_t, std::int64_t> goods;
    const auto it = reply.find("GOODS");
    if (it == reply.end()) {
        ADD_FAILURE() << "no GOODS in " << reply;
        return goods;
    }
    EXPECT_TRUE(it->is_array()) << *it;
    for (const nlohmann::json& entry : *it) {
        EXPECT_EQ(entry.size(), 2u) << entry;
        EXPECT_TRUE(entry["itemkey"].is_number_integer() && entry["count"].is_number_integer()) << entry;
        goods[entry["itemkey"].get<std::int64_t>()] = entry["count"].get<std::int64_t>();
    }
    return goods;
}

} // namespace GameServer::Test
