// The designers' checker, run as a program on a good and a spoilt folder.
#include "TableTestSupport.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace Varnel {
namespace {

struct CheckerRun {
    int exitCode;
    std::string output;
};

// Hands the command line to a shell and returns all it printed with its exit code. The shell
// splits arguments into words, which is how "--strict " plus a path becomes two of them.
CheckerRun RunChecker(const std::string& arguments) {
    // popen with "r" captures standard output only, so standard error is folded into it; otherwise
    // error lines would be lost to the expectations.
    const std::string command = std::string(FB_TABLES_CHECKER) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        output += buffer.data();
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code. A checker ended by a signal yields -1, which
    // matches neither the 0 nor the 1 the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(TableChecker, SummarisesTheShippedTables) {
    const CheckerRun run = RunChecker(Testing::ShippedTablesRoot().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("StageTable  50 rows, keys 1..50"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ItemTable   33 rows, keys 1..33"), std::string::npos) << run.output;
}

TEST(TableChecker, ReportsTheCellThatStoppedTheLoad) {
    Testing::TempFolder dir;
    Testing::CopyShippedTables(dir);
    // Only x5 in the second data row is bad. The expected message counts data rows from zero, so
    // key 2 is row(1).
    dir.Write("EquipTable.csv", "key,type,atk,hp,grade\n1,Weapon,3,0,1\n2,Weapon,x5,0,2\n");
    const CheckerRun run = RunChecker(dir.Path().string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("[ MTCsvParse`2.TrySetProperty() Error ] path(CSV/EquipTable), row(1), col(1), "
                              "Value(x5), PropertyInfo.Name(atk)"),
              std::string::npos)
        << run.output;
}

TEST(TableChecker, StrictModeFailsOnInconsistentTables) {
    Testing::TempFolder dir;
    Testing::CopyShippedTables(dir);
    dir.Write("SkillTable.csv", "");
    // The same folder is checked twice, so the flag alone turns exit code 0 into 1. An empty table
    // is tolerated by default.
    EXPECT_EQ(RunChecker(dir.Path().string()).exitCode, 0);
    const CheckerRun strict = RunChecker("--strict " + dir.Path().string());
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_NE(strict.output.find("SkillTable  empty"), std::string::npos) << strict.output;
    EXPECT_NE(strict.output.find("SkillTable: missing"), std::string::npos) << strict.output;
}

// A missing file or a broken table fails; the tables after it are still loaded and reported as they are.
TEST(TableChecker, MissingOrBrokenTableFailsAndTheRestAreReported) {
    struct Case {
        const char* name;
        const char* contents; // null: no file at all
        const char* line;
    };
    // Both spoilt tables come before EquipTable and ItemTable in load order, so the row counts
    // expected below can only appear if the checker carries on past the failure.
    const Case cases[] = {
        {.name = "ShopTable", .contents = nullptr, .line = "ShopTable   missing: no file ShopTable.csv"},
        {.name = "StageTable", .contents = "Key,Nonsense\nint,int\nx,y\n", .line = "StageTable  error:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TempFolder dir;
        Testing::CopyShippedTables(dir);
        const std::string file = std::string(c.name) + ".csv";
        if (c.contents) {
            // Replaces the shipped copy whole, since Write truncates.
            dir.Write(file, c.contents);
        } else {
            std::filesystem::remove(dir.Path() / file);
        }
        const CheckerRun run = RunChecker(dir.Path().string());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("EquipTable  10 rows"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("ItemTable   33 rows"), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace Varnel
