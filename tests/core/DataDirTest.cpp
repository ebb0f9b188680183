// The data search: the environment first, then the executable's install or build neighbourhood, then the
// fallbacks, and only roots that hold what is asked for.
#include "core/DataDir.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each test gets a fresh tree with one folder layout per place the search may look. No executable
// file is created in it: the cases pass executable paths as plain names.
class DataDirTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(_folder / "prefix/bin");
        std::filesystem::create_directories(_folder / "prefix/share/floorbreaker/tables");
        // A decoy: this folder ends in "tables" and is where the build-tree case puts its
        // executable, so a search that simply took a "tables" folder on the way up would stop here
        // instead of at source/assets/tables.
        std::filesystem::create_directories(_folder / "source/build/debug/tools/tables");
        std::filesystem::create_directories(_folder / "source/assets/tables");
        std::filesystem::create_directories(_folder / "fallback/tables");
        // The environment root holds "server" but no "tables", which lets one root serve both the
        // case it wins and the case it is passed over.
        std::filesystem::create_directories(_folder / "env/server");
    }
    // Declared before _folder, which is initialised from it; members are set up in declaration
    // order.
    TestSupport::TempFolder _scratch{"fb-datadir"};
    const std::filesystem::path _folder = _scratch.Path();
};

TEST_F(DataDirTest, FindsInstalledBuildTreeEnvironmentAndFallback) {
    struct Case {
        const char* name;
        std::filesystem::path executable;
        std::string environment;
        std::filesystem::path relative;
        std::filesystem::path expected; // empty: not found
    };
    const Case cases[] = {
        {.name = "installed prefix",
         .executable = _folder / "prefix/bin/floorbreaker-server",
         .environment = "",
         .relative = "tables",
         .expected = _folder / "prefix/share/floorbreaker/tables"},
        {.name = "build tree in the source",
         .executable = _folder / "source/build/debug/tools/tables/x",
         .environment = "",
         .relative = "tables",
         .expected = _folder / "source/assets/tables"},
        {.name = "environment wins",
         .executable = _folder / "prefix/bin/x",
         .environment = (_folder / "env").string(),
         .relative = "server",
         .expected = _folder / "env/server"},
        {.name = "environment without it falls through",
         .executable = _folder / "prefix/bin/x",
         .environment = (_folder / "env").string(),
         .relative = "tables",
         .expected = _folder / "prefix/share/floorbreaker/tables"},
        {.name = "fallback",
         .executable = _folder / "elsewhere/x",
         .environment = "",
         .relative = "tables",
         .expected = _folder / "fallback/tables"},
        {.name = "nowhere",
         .executable = _folder / "elsewhere/x",
         .environment = "",
         .relative = "packs",
         .expected = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback root is offered in every case, so the earlier cases also show that it comes
        // last: "tables" exists there too, yet the install and build trees win. "packs" exists
        // under no root, hence the empty result.
        const auto roots = Core::DataRootsFrom(c.executable, c.environment, {_folder / "fallback"});
        const auto found = Core::FindDataIn(roots, c.relative);
        if (c.expected.empty()) {
            EXPECT_FALSE(found.has_value());
        } else {
            // ASSERT rather than EXPECT, since the next line dereferences the optional.
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, c.expected);
        }
    }
}

TEST(DataDirSelfTest, ExecutableIsThisTest) {
    // Compares the file name alone, so the test binary may be built in any folder but must keep
    // this name.
    EXPECT_EQ(Core::ExecutablePath().filename(), "fb_core_tests");
}

} // namespace
