// Term lookup by language from terms.csv, the Taiwan name, and CSV quoting.
#include "engine/services/Localization.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// Loads small CSV tables into Localization and checks lookups, fallbacks, language changes and
// refused files; the last test does the same with the shipped table. This shared table holds the
// awkward input on purpose: a byte order mark, mixed line endings, a quoted comma, doubled quotes,
// a line break inside a cell, empty cells and a blank line. A lookup goes from the current
// language to English and then to the key itself, so a result equal to the key means no text was
// found.
constexpr const char* kTerms =
    "\xEF\xBB\xBFKey,English,Korean,Russian,Chinese (Taiwan)\r\n"
    "Exit_Msg,Quit the game?,게임을 종료하시겠습니까?,Выйти из игры?,要結束遊戲嗎？\r\n"
    "GetGold,\"Get {0} gold, now\",골드 {0} 획득,,\r\n"
    "Two_Lines,\"First \"\"quoted\"\"\nSecond\",,,\n"
    "\n"
    "Blank,,,,\n";

TEST(Localization, TranslatesByLanguageAndShowsTheKeyWhenMissing) {
    Localization loc;
    std::string error;
    ASSERT_TRUE(loc.LoadCsv(kTerms, error)) << error;
    EXPECT_EQ(loc.Languages(),
              (std::vector<std::string>{"English", "Korean", "Russian", "Chinese (Taiwan)"}));
    EXPECT_EQ(loc.CurrentLanguage(), "English");

    std::vector<std::string> changes;
    // Connected after the load, so only the switches made below are recorded. The handler writes
    // to changes by reference, and changes is declared first so that it outlives sub.
    auto sub = loc.LanguageChanged.Connect([&](const std::string& name) { changes.push_back(name); });

    // The order of rows matters: the list of changes checked after the loop follows from it. Rows
    // that repeat a language must add no second notification.
    struct Case {
        const char* language;
        const char* key;
        const char* text;
    } cases[] = {
        {"English", "GetGold", "Get {0} gold, now"},
        {"English", "Two_Lines", "First \"quoted\"\nSecond"},
        {"Korean", "Exit_Msg", "게임을 종료하시겠습니까?"},
        {"Korean", "GetGold", "골드 {0} 획득"},
        {"Russian", "GetGold", "Get {0} gold, now"}, // an empty cell falls back to English
        {"Taiwan", "Exit_Msg", "要結束遊戲嗎？"},
        {"Taiwan", "No_Such_Term", "No_Such_Term"},
        {"Taiwan", "Blank", "Blank"}, // a term with no text at all shows its key
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(loc.SetCurrentLanguage(c.language)) << c.language;
        EXPECT_EQ(loc.GetTranslation(c.key), c.text) << c.language << " " << c.key;
    }
    EXPECT_EQ(loc.CurrentLanguage(), "Chinese (Taiwan)"); // set as "Taiwan", reported by its column name
    EXPECT_EQ(loc.TextLanguage(), ETextLanguage::ChineseTraditional);
    // Eight calls give three entries: setting the language that is already current tells nobody,
    // and listeners get the column name rather than the short "Taiwan".
    EXPECT_EQ(changes,
              (std::vector<std::string>{"Korean", "Russian", "Chinese (Taiwan)"})); // English was current

    // An unknown name is refused and the current language stays.
    EXPECT_FALSE(loc.SetCurrentLanguage("Klingon"));
    EXPECT_EQ(loc.CurrentLanguage(), "Chinese (Taiwan)");
}

TEST(Localization, ABadFileChangesNothing) {
    Localization loc;
    std::string error;
    ASSERT_TRUE(loc.LoadCsv(kTerms, error));
    // Not the default language, so the last check would also notice a refused load that reset the
    // language.
    loc.SetCurrentLanguage("Korean");
    // Each text has one fault, matched by a part of its message. Rows are counted with the header
    // as row 1, so the first data row is row 2.
    struct Case {
        const char* csv;
        const char* expected;
    } cases[] = {
        {"Key,English\nA,\"open\n", "not closed"},    {"Term,English\nA,a\n", "header must be Key"},
        {"Key,English\nA,a\nA,b\n", "appears twice"}, {"Key,English\nA,a,b\n", "row 2: 3 fields"},
        {"Key,English\n,a\n", "key is empty"},
    };
    // The same object takes every bad text in turn, so anything one of them left behind would
    // still be there at the end.
    for (const Case& c : cases) {
        EXPECT_FALSE(loc.LoadCsv(c.csv, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Needs both the old terms and the old language to come out right.
    EXPECT_EQ(loc.GetTranslation("Exit_Msg"), "게임을 종료하시겠습니까?");
}

TEST(Localization, ShippedTermsCoverTheGamesKeysInEveryLanguage) {
    Localization loc;
    std::string error;
    ASSERT_TRUE(loc.LoadCsvFile(std::string(FB_ASSET_DIR) + "/localization/terms.csv", error)) << error;
    const char* keys[] = {"goods_shortage_msg",
                          "Item_Max_Msg",
                          "Stage_Error_Msg",
                          "Buff_Error",
                          "Ads_Error",
                          "Discard_Error01",
                          "Discard_Error02",
                          "Exit_Msg",
                          "Option_Fedoration_Msg",
                          "Battle_Tab_Ignore",
                          "GetGold",
                          "apply_complete",
                          "open_nextstep",
                          "Tutorial_Openbag",
                          "Tutorial_Itemdrag",
                          "Tutorial_Openstage",
                          "Tutorial_Openstage1",
                          "Tutorial_BattleStart",
                          "Shop_Gold01"};
    for (const char* language : {"English", "Korean", "Russian", "Taiwan"}) {
        ASSERT_TRUE(loc.SetCurrentLanguage(language));
        // A missing term would come back as its own key, so any other text shows that it was
        // found.
        for (const char* key : keys)
            EXPECT_NE(loc.GetTranslation(key), key) << language << " " << key;
    }
    // Taiwan is still current after the loop; its text must keep the placeholder for the amount.
    EXPECT_NE(loc.GetTranslation("GetGold").find("{0}"), std::string::npos);
}

} // namespace
} // namespace Engine
