// File replacement: what a failure or a crash at each step leaves, and the order of the steps.
#include "core/AtomicFile.h"

#include "support/TempFolder.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Core {
namespace {

namespace fs = std::filesystem;
using TestSupport::TempFolder;

const std::string kOld = "the old file, whole\n";
const std::string kNew =
    std::string(1 << 20, 'n') + "the new file, whole\n"; // big enough to take a few writes

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    return files;
}

std::string StepName(const testing::TestParamInfo<EAtomicWriteStep>& info) {
    constexpr const char* kNames[] = {"Create", "Write", "Sync", "Close", "Rename", "SyncFolder"};
    return kNames[static_cast<int>(info.param)];
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override { folder.Write("save.json", kOld); }
    fs::path File() const { return folder.Path() / "save.json"; }

    TempFolder folder{"fb-atomic"};
};

class AtomicFileStepTest : public AtomicFileTest, public testing::WithParamInterface<EAtomicWriteStep> {};

TEST_F(AtomicFileTest, ReplacesTheFileInOrderAndLeavesNothingBeside) {
    std::vector<EAtomicWriteStep> steps;
    AtomicWriteOptions options;
    options.probe = [&](EAtomicWriteStep step) {
        steps.push_back(step);
        return true;
    };
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(File(), kNew, error, options)) << error;
    EXPECT_EQ(Read(File()), kNew);
    EXPECT_EQ(Files(folder.Path()), std::vector<fs::path>{"save.json"});
    // The data reaches the disk before the name moves, and the name's move is flushed after it.
    const std::vector<EAtomicWriteStep> expected = {EAtomicWriteStep::Create, EAtomicWriteStep::Write,
                                                    EAtomicWriteStep::Sync,   EAtomicWriteStep::Close,
                                                    EAtomicWriteStep::Rename, EAtomicWriteStep::SyncFolder};
    EXPECT_EQ(steps, expected);

    // The same through a filler that writes the file by name.
    steps.clear();
    ASSERT_TRUE(ReplaceFileAtomically(
        File(), [](const fs::path& temp, std::string&) { return bool(std::ofstream(temp) << kOld); }, error,
        options))
        << error;
    EXPECT_EQ(Read(File()), kOld);
    EXPECT_EQ(steps, expected);
}

TEST_F(AtomicFileTest, ANewFileHasItsPermissionsFromTheStartEvenOverALeftover) {
    folder.Write("id.tmp", "left by a crash");
    fs::permissions(folder.Path() / "id.tmp", fs::perms::all);
    AtomicWriteOptions options;
    options.mode = 0600;
    mode_t seen = 0;
    options.probe = [&](EAtomicWriteStep step) {
        struct stat info {};
        if (step == EAtomicWriteStep::Write && ::stat((folder.Path() / "id.tmp").c_str(), &info) == 0)
            seen = info.st_mode & 0777;
        return true;
    };
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder.Path() / "id", "secret\n", error, options)) << error;
    EXPECT_EQ(seen, 0600u);
    EXPECT_EQ(fs::status(folder.Path() / "id").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read(folder.Path() / "id"), "secret\n");
    EXPECT_FALSE(fs::exists(folder.Path() / "id.tmp"));
}

TEST_F(AtomicFileTest, AFillerThatFailsLeavesTheOldFileAndItsReason) {
    std::string error;
    EXPECT_FALSE(ReplaceFileAtomically(
        File(),
        [](const fs::path& temp, std::string& why) {
            std::ofstream(temp) << "half";
            why = "the encoder gave up";
            return false;
        },
        error));
    EXPECT_EQ(error, "the encoder gave up");
    EXPECT_EQ(Read(File()), kOld);
    EXPECT_EQ(Files(folder.Path()), std::vector<fs::path>{"save.json"});
}

TEST_F(AtomicFileTest, AFolderThatIsGoneIsAnError) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder.Path() / "missing" / "save.json", kNew, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A step that fails: before the rename the old file stays whole and nothing is left beside it; a
// folder that cannot be flushed comes after the rename and does not undo it.
TEST_P(AtomicFileStepTest, AStepThatFailsLeavesOneWholeFile) {
    const EAtomicWriteStep failing = GetParam();
    AtomicWriteOptions options;
    options.probe = [&](EAtomicWriteStep step) { return step != failing; };
    std::string error;
    const bool replaced = WriteFileAtomically(File(), kNew, error, options);
    if (failing == EAtomicWriteStep::SyncFolder) {
        EXPECT_TRUE(replaced) << error;
        EXPECT_EQ(Read(File()), kNew);
    } else {
        EXPECT_FALSE(replaced);
        EXPECT_NE(error.find("save.json.tmp"), std::string::npos) << error;
        EXPECT_EQ(Read(File()), kOld);
    }
    EXPECT_EQ(Files(folder.Path()), std::vector<fs::path>{"save.json"});
}

// A process killed at a step: the old file whole until the rename, the new one whole from then on,
// never a mix; a leftover beside it is replaced by the next write.
TEST_P(AtomicFileStepTest, AProcessKilledAtAStepLeavesOneWholeFile) {
    const EAtomicWriteStep killedAt = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicWriteOptions options;
        options.probe = [&](EAtomicWriteStep step) {
            if (step == killedAt) ::raise(SIGKILL);
            return true;
        };
        std::string error;
        if (killedAt == EAtomicWriteStep::Write) {
            // Killed half-way through the data.
            ReplaceFileAtomically(
                File(),
                [](const fs::path& temp, std::string&) {
                    std::ofstream(temp) << kNew.substr(0, kNew.size() / 2) << std::flush;
                    ::raise(SIGKILL);
                    return true;
                },
                error);
        } else {
            WriteFileAtomically(File(), kNew, error, options);
        }
        ::_exit(3); // not killed: the test fails below
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    const bool renamed = killedAt == EAtomicWriteStep::SyncFolder;
    EXPECT_EQ(Read(File()), renamed ? kNew : kOld);

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(File(), "after\n", error)) << error;
    EXPECT_EQ(Read(File()), "after\n");
    EXPECT_EQ(Files(folder.Path()), std::vector<fs::path>{"save.json"});
}

INSTANTIATE_TEST_SUITE_P(EachStep, AtomicFileStepTest,
                         testing::Values(EAtomicWriteStep::Create, EAtomicWriteStep::Write,
                                         EAtomicWriteStep::Sync, EAtomicWriteStep::Close,
                                         EAtomicWriteStep::Rename, EAtomicWriteStep::SyncFolder),
                         StepName);

} // namespace
} // namespace Core
