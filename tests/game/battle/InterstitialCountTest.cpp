// The stage play count that makes the interstitial due: it rises by one per finished stage and goes
// round in fives, so a fifth stage that found no interstitial ready does not leave it past five for good.
#include "BattleFixture.h"
#include "game/state/GameDocument.h"

#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

TEST_F(BattleTest, TheStagePlayCountGoesRoundInFives) {
    struct Case {
        int before;
        int after;
    };
    for (const Case c :
         {Case{.before = 0, .after = 1}, Case{.before = 4, .after = 5}, Case{.before = 5, .after = 1}}) {
        SCOPED_TRACE(c.before);
        Build();
        GameDocument::Instance().StagePlayCount.SetValue(c.before);
        ASSERT_TRUE(field.battle->BattleStart(1));
        ASSERT_TRUE(RunUntil([&] { return !GameDocument::Instance().IsBattle.Value(); }));
        EXPECT_EQ(GameDocument::Instance().StagePlayCount.Value(), c.after);
    }
}

} // namespace
} // namespace Varnel::Testing
