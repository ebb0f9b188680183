// The kept replies' text: appending and trimming without a document must give what a document would.
#include "server/rules/KeptReplies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace GameServer {
namespace {

using nlohmann::json;

// The result is compared as parsed JSON, so spacing and key order do not matter; the order of the
// elements does.
struct AppendCase {
    const char* name;
    std::string kept;
    std::size_t limit;
    json expected; // the elements after appending {"id":"new"}
};

TEST(KeptRepliesTest, AppendingKeepsTheNewestWithinTheLimit) {
    // The string holds unbalanced brackets, a comma and an escaped quote. Code that counts
    // brackets without knowing where strings begin and end would split this element in the wrong
    // place.
    const std::string tricky = R"({"id":"a","reply":{"s":"x,]}\"[{","n":[1,[2,3]]}})";
    // The limit includes the new reply: with three kept and a limit of 2, only "c" stays beside
    // it. Text that cannot be read as an array is dropped whole, even when its first element is
    // sound, so that damage does not stop new replies from being kept.
    const std::vector<AppendCase> cases{
        {"nothing kept yet", "", 8, json::array({{{"id", "new"}}})},
        {"one kept", R"([{"id":"a"}])", 8, json::array({{{"id", "a"}}, {{"id", "new"}}})},
        {"at the limit the oldest goes", R"([{"id":"a"},{"id":"b"},{"id":"c"}])", 3,
         json::array({{{"id", "b"}}, {{"id", "c"}}, {{"id", "new"}}})},
        {"beyond the limit (a smaller limit than before)", R"([{"id":"a"},{"id":"b"},{"id":"c"}])", 2,
         json::array({{{"id", "c"}}, {{"id", "new"}}})},
        {"strings with brackets, commas and escaped quotes", "[" + tricky + "," + tricky + "]", 8,
         json::array({json::parse(tricky), json::parse(tricky), {{"id", "new"}}})},
        {"spaces and line breaks", "  [ {\"id\" : \"a\"} ,\n {\"id\":\"b\"} ]\n", 8,
         json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "new"}}})},
        {"an empty array", "[]", 8, json::array({{{"id", "new"}}})},
        {"not an array", R"({"id":"a"})", 8, json::array({{{"id", "new"}}})},
        {"damaged text", R"([{"id":"a"},{"id":tru}])", 8, json::array({{{"id", "new"}}})},
        {"cut short", R"([{"id":"a"},{"id")", 8, json::array({{{"id", "new"}}})},
        {"a limit of one keeps the new one alone", R"([{"id":"a"}])", 1, json::array({{{"id", "new"}}})},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = AppendKeptReply(c.kept, R"({"id":"new"})", c.limit);
        // Checked first, so that broken output is shown in the failure instead of making parse
        // throw.
        ASSERT_TRUE(json::accept(text)) << text;
        EXPECT_EQ(json::parse(text), c.expected);
    }
}

TEST(KeptRepliesTest, OnlyTextNamingTheIdMayKeepItsReply) {
    const std::string kept = R"([{"attrs":{},"id":"retry-10","key":"getItem","reply":{}}])";
    EXPECT_TRUE(MayKeepReplyFor(kept, "retry-10"));
    EXPECT_FALSE(MayKeepReplyFor(kept, "retry-1")); // a prefix of a kept id is another id
    // The tail of a kept id is no match either, so both ends of the id have to be compared.
    EXPECT_FALSE(MayKeepReplyFor(kept, "etry-10"));
    EXPECT_FALSE(MayKeepReplyFor("", "retry-10"));
}

} // namespace
} // namespace GameServer
