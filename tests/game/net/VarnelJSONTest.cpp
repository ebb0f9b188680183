// The two ways of reading numbers from script data, and the entry lists.
#include "game/net/VarnelJSON.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace Varnel::Web {
namespace {

struct NumberCase {
    std::string json;
    // An empty optional means the value is refused. The 64-bit and 32-bit columns read the same
    // text, so they differ only by range: 3000000000 fits the first and not the second.
    std::optional<std::int64_t> text64;
    std::optional<std::int32_t> text32;
    std::optional<std::int64_t> serialised64;
};

class NumberReading : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberReading, ReadsAsTheTableSays) {
    const NumberCase& c = GetParam();
    const JSONNode node = VarnelJSON::Read(c.json);
    EXPECT_EQ(VarnelJSON::TextValue<std::int64_t>(node), c.text64) << c.json;
    EXPECT_EQ(VarnelJSON::TextValue<std::int32_t>(node), c.text32) << c.json;
    EXPECT_EQ(VarnelJSON::SerialisedValue<std::int64_t>(node), c.serialised64) << c.json;
}

// The whole text must be digits with at most a leading minus: a space, a plus sign, a fraction or
// an exponent is refused, even 1e3, which stands for 1000. 9223372036854775808 is one more than
// the largest signed 64-bit value and fits no column.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberReading,
    ::testing::Values(NumberCase{"12", 12, 12, 12},
                      // A numeric string serves as text value only: its serialised form carries the quotes.
                      NumberCase{R"("12")", 12, 12, std::nullopt}, NumberCase{"-7", -7, -7, -7},
                      // Beyond 32 bits: only the 64-bit width holds it.
                      NumberCase{"3000000000", 3000000000LL, std::nullopt, 3000000000LL},
                      NumberCase{R"("3000000000")", 3000000000LL, std::nullopt, std::nullopt},
                      NumberCase{"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{"12.5", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{"1e3", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{R"(" 12")", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{R"("+12")", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{R"("")", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{R"("undefined")", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{"true", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{"null", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{"[1]", std::nullopt, std::nullopt, std::nullopt},
                      NumberCase{R"({"a":1})", std::nullopt, std::nullopt, std::nullopt}));

// The closing brace is missing, so Read yields a null node instead of the part that could be
// parsed, and Member accepts that node and finds nothing.
TEST(VarnelJSONRead, TextThatIsNotJSONHasNoMembers) {
    const JSONNode node = VarnelJSON::Read(R"({"GOLD": 1)");
    EXPECT_TRUE(node.is_null());
    EXPECT_EQ(VarnelJSON::Member(node, "GOLD"), nullptr);
}

// Subscripting a JSON object that can be changed adds a missing key; the size of 1 shows that
// looking up "b" did not.
TEST(VarnelJSONRead, MemberNeverInserts) {
    const JSONNode node = VarnelJSON::Read(R"({"a": 1})");
    EXPECT_EQ(VarnelJSON::Member(node, "b"), nullptr);
    EXPECT_EQ(node.size(), 1u);
}

// Sorted by name the values would come as 2, 3, 1. The elements are pointers, so the node is kept
// in a variable while they are read.
TEST(VarnelJSONRead, ObjectEntriesComeInDocumentOrder) {
    const JSONNode node = VarnelJSON::Read(R"({"z": 1, "a": 2, "m": 3})");
    const auto elements = VarnelJSON::Elements(node);
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 3u);
    EXPECT_EQ(*(*elements)[0], 1);
    EXPECT_EQ(*(*elements)[1], 2);
    EXPECT_EQ(*(*elements)[2], 3);
    // A plain string is neither list nor object, so there is no element list at all.
    EXPECT_FALSE(VarnelJSON::Elements(VarnelJSON::Read(R"("x")")));
}

} // namespace
} // namespace Varnel::Web
