// Kept replies whose texts hold what JSON escapes or what looks like its structure: quotes, backslashes
// before quotes, brackets and commas inside strings. Appending must cut the stored array at its own
// elements only, whatever the strings say.
#include "server/rules/KeptReplies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace GameServer::Test {
namespace {

using nlohmann::json;

TEST(KeptRepliesEscapes, StringsThatLookLikeStructureStayInsideTheirEntry) {
    const char* const texts[] = {
        R"(a "quoted" word)",               // \" inside
        R"(one " quote, then ] a bracket)", // an odd number of them, before what ends an element
        R"(ends in a backslash \)",         // \\ just before the closing quote
        R"(\"\\\")",                        // both, repeated
        "], {\"id\": \"x\"}, [",
        "tab\tand\nnew line",
        "\xed\x95\x9c\xea\xb8\x80 \\u0022",
    };
    constexpr std::size_t kLimit = 3;
    std::string kept;
    json expected = json::array();
    int n = 0;
    for (const char* text : texts) {
        for (const bool inReply : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << text << (inReply ? " in the reply" : " in the attributes' key"));
            const json entry = {{"id", "r-" + std::to_string(++n)},
                                {"key", "getItem"},
                                {"attrs", inReply ? json::object() : json{{text, 1}}},
                                {"reply", {{"MESSAGE", inReply ? text : "ok"}, {"LIST", {text, text}}}}};
            kept = AppendKeptReply(kept, entry.dump(), kLimit);
            expected.push_back(entry);
            if (expected.size() > kLimit) expected.erase(expected.begin());
            const json stored = json::parse(kept, nullptr, false);
            ASSERT_FALSE(stored.is_discarded()) << kept;
            EXPECT_EQ(stored, expected);
            EXPECT_TRUE(MayKeepReplyFor(kept, "r-" + std::to_string(n)));
            if (n > static_cast<int>(kLimit)) {
                EXPECT_FALSE(MayKeepReplyFor(kept, "r-" + std::to_string(n - static_cast<int>(kLimit))));
            }
        }
    }
}

} // namespace
} // namespace GameServer::Test
