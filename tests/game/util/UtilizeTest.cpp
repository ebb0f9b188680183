/*
 * Covers the random draws, translations and analytics events of the shared `Utilize` object, and
 * the log sink of `DebugX`. That object outlives each test, so the fixture seeds it before and
 * detaches the translator and analytics sink after. The `DebugX` test has no fixture and clears
 * its own sink.
 */
#include "game/util/Utilize.h"

#include "game/util/DebugX.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace Varnel {
namespace {

class UtilizeTest : public ::testing::Test {
protected:
    // A fixed seed repeats the same draws on each run, so the loops below don't pass or fail by
    // chance.
    void SetUp() override { Utilize::Instance().Seed(12345); }
    void TearDown() override {
        Utilize::Instance().SetTranslator({});
        Utilize::Instance().SetAnalyticsSink(nullptr);
    }
};

TEST_F(UtilizeTest, IntDrawsExcludeMax) {
    auto& utilize = Utilize::Instance();
    std::set<int> seen;
    for (int i = 0; i < 500; ++i)
        seen.insert(utilize.GetRandomNumberFromInt(1, 4));
    // The set drops repeats, so equality shows two things at once: 4 was never drawn, and each of
    // 1, 2 and 3 was.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(utilize.GetRandomNumberFromInt(-3, -2), -3);
    EXPECT_EQ(utilize.GetRandomNumberFromInt(4, 4), 4) << "equal bounds give min";
    EXPECT_EQ(utilize.GetRandomNumberFromInt(-7, -7), -7);
    // Equal bounds are accepted and give that value; reversed bounds throw.
    EXPECT_THROW(utilize.GetRandomNumberFromInt(5, 1), std::invalid_argument);
}

// Unlike the integer draws, the upper bound may be returned here.
TEST_F(UtilizeTest, FloatDrawsStayInsideBothBounds) {
    auto& utilize = Utilize::Instance();
    for (int i = 0; i < 500; ++i) {
        const float drawn = utilize.GetRandomNumberFromFloat(-1.0f, 1.0f);
        EXPECT_GE(drawn, -1.0f);
        EXPECT_LE(drawn, 1.0f);
    }
    // A one-float-wide range can give either end.
    const float low = 1.0f;
    // The next float after 1, with nothing in between, so a draw must land on one of the two ends
    // and both have to turn up.
    const float high = std::nextafter(low, 2.0f);
    std::set<float> ends;
    for (int i = 0; i < 200; ++i)
        ends.insert(utilize.GetRandomNumberFromFloat(low, high));
    EXPECT_EQ(ends, (std::set<float>{low, high}));
    EXPECT_EQ(utilize.GetRandomNumberFromFloat(2.5f, 2.5f), 2.5f);
    EXPECT_THROW(utilize.GetRandomNumberFromFloat(2.0f, 1.0f), std::invalid_argument);
    // NaN compares false with everything, so a plain `min > max` test would let it through.
    EXPECT_THROW(utilize.GetRandomNumberFromFloat(std::nanf(""), 1.0f), std::invalid_argument);
}

// The key comes back in two cases: when no translator is set, and when the translator has no entry
// for it.
TEST_F(UtilizeTest, MissingTermsShowTheirKey) {
    auto& utilize = Utilize::Instance();
    EXPECT_EQ(utilize.GetLocalization("Exit_Msg"), "Exit_Msg");
    utilize.SetTranslator([](std::string_view id) -> std::optional<std::string> {
        if (id == "Exit_Msg") return "Quit the game?";
        return std::nullopt;
    });
    EXPECT_EQ(utilize.GetLocalization("Exit_Msg"), "Quit the game?");
    EXPECT_EQ(utilize.GetLocalization("Ads_Error"), "Ads_Error");
}

TEST_F(UtilizeTest, AnalyticsEventsReachTheSink) {
    struct RecordingSink : IAnalyticsSink {
        void LogEvent(const std::string& logevent,
                      const std::vector<AnalyticsParameter>& parameters) override {
            events.push_back(logevent);
            // Keeps just the first parameter, and checks first because `front()` on an empty
            // vector is undefined.
            if (!parameters.empty()) lastFirst = parameters.front();
        }
        std::vector<std::string> events;
        AnalyticsParameter lastFirst;
    };
    auto sink = std::make_shared<RecordingSink>();
    auto& utilize = Utilize::Instance();
    // Sent while no sink is attached. The event is discarded and not queued, so the list below
    // holds "stage_clear" alone.
    utilize.SetAnalyticsEvent("dropped");
    utilize.SetAnalyticsSink(sink);
    // The explicit 64-bit type selects the alternative that `std::get<std::int64_t>` reads below;
    // with another one stored it would throw.
    utilize.SetAnalyticsEvent("stage_clear", {{"floor", std::int64_t{7}}});
    EXPECT_EQ(sink->events, (std::vector<std::string>{"stage_clear"}));
    EXPECT_EQ(sink->lastFirst.name, "floor");
    EXPECT_EQ(std::get<std::int64_t>(sink->lastFirst.value), 7);
}

TEST(DebugXTest, LogWritesOneLineToTheSink) {
    std::vector<std::string> lines;
    // Copies the text into a string, because a view may not outlive the call.
    DebugX::SetLogSink([&lines](std::string_view line) { lines.emplace_back(line); });
    DebugX::Log("There is more than one SceneController in the scene.");
    // A failed assertion must not reach the log sink, so one line is expected in total.
    DebugX::Assert(false, "ignored");
    // The sink refers to the local `lines`, so it has to be detached before the test returns.
    DebugX::SetLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"There is more than one SceneController in the scene."}));
}

} // namespace
} // namespace Varnel
