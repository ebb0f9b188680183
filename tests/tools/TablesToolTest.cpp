// floorbreaker-tables: a missing or broken table fails the check, and every other table is still reported
// for what it is.
#include "TableReport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path kShipped = std::filesystem::path(FB_ASSET_DIR) / "tables";

// Works on a copy of the shipped tables, so a test can spoil files freely. The folder name depends
// only on the process id and is the same for every test in one run. TearDown must therefore remove
// it, because copy_file throws when its target already exists.
class TablesToolTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = std::filesystem::temp_directory_path() / ("fb-tables-tool-" + std::to_string(getpid()));
        std::filesystem::create_directories(_folder);
        for (const auto& entry : std::filesystem::directory_iterator(kShipped)) {
            if (entry.path().extension() == ".csv") std::filesystem::copy_file(entry, _folder / entry.path().filename());
        }
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    // Runs the report; returns its exit code and fills the printed text.
    int Run(std::string& text, bool strict = false) {
        // Temporary files stand in for the two output streams, so the printed text can be read
        // back afterwards.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = Varnel::Tools::ReportTables(_folder, strict, out, err);
        // Both streams are joined, normal output first, so a search does not depend on which one a
        // line was printed to.
        text = Read(out) + Read(err);
        std::fclose(out);
        std::fclose(err);
        return code;
    }

    static std::string Read(std::FILE* file) {
        // The stream was last written to; it has to be flushed and moved back to the start before
        // it may be read.
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
        return text;
    }

    std::filesystem::path _folder;
};

TEST_F(TablesToolTest, ShippedTablesPass) {
    std::string text;
    EXPECT_EQ(Run(text, true), Varnel::Tools::kExitTablesOk) << text;
    EXPECT_NE(text.find("all six tables loaded and consistent"), std::string::npos) << text;
}

TEST_F(TablesToolTest, MissingOrBrokenTableFailsAndTheRestAreReported) {
    struct Case {
        const char* name;
        bool remove;
        const char* line;
    };
    const Case cases[] = {
        {.name = "ShopTable", .remove = true, .line = "ShopTable   missing: no file ShopTable.csv"},
        {.name = "StageTable", .remove = false, .line = "StageTable  error:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = _folder / (std::string(c.name) + ".csv");
        const std::filesystem::path saved = _folder / "saved.bak";
        // Set aside under an extension other than .csv and put back at the end of the pass, so the
        // next case starts from a full set with one fault only.
        std::filesystem::rename(file, saved);
        // The header lacks columns that StageTable needs. The data rows matter too, as a missing
        // column is no error in a file without rows.
        if (!c.remove) std::ofstream(file) << "Key,Nonsense\nint,int\nx,y\n";
        std::string text;
        EXPECT_EQ(Run(text), Varnel::Tools::kExitTablesFailed) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // The tables after the bad one are loaded and shown, not called missing.
        EXPECT_NE(text.find("ItemTable   33 rows"), std::string::npos) << text;
        EXPECT_NE(text.find("EquipTable  10 rows"), std::string::npos) << text;
        // Does nothing in the missing-file case, since removing a path that does not exist is not
        // an error.
        std::filesystem::remove(file);
        std::filesystem::rename(saved, file);
    }
}

} // namespace
