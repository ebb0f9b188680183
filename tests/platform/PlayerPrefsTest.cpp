// Stored preferences: defaults, persistence, the state a crash mid-write leaves, and damaged files.
#include "engine/services/PlayerPrefs.h"

#include "engine/services/UserDataDirectory.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Gives each test a new temporary folder, in which prefs.json does not exist until something
// writes it. Tests imitate a restart by building another PlayerPrefs on the same path.
class PlayerPrefsTest : public testing::Test {
protected:
    void SetUp() override {
        _folder = std::make_unique<TestSupport::TempFolder>();
        _dir = _folder->Path();
    }
    void TearDown() override { _folder.reset(); }

    fs::path File() const { return _dir / "prefs.json"; }
    void Write(const fs::path& file, const std::string& text) const {
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before a PlayerPrefs opens it. Binary mode keeps the bytes as given.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::unique_ptr<TestSupport::TempFolder> _folder;
    fs::path _dir;
};

TEST_F(PlayerPrefsTest, ValuesAndDefaultsSurviveARestart) {
    {
        // The inner block destroys this object before the second one reads the file, as a restart
        // would.
        PlayerPrefs prefs(File());
        EXPECT_FALSE(prefs.HasKey("soundplay"));
        EXPECT_TRUE(prefs.GetBool("soundplay", true));
        EXPECT_EQ(prefs.GetInt("logintype"), 0);
        EXPECT_EQ(prefs.GetInt("mode", 1), 1);
        prefs.SetBool("soundplay", false);
        prefs.SetInt("logintype", 2);
        prefs.SetInt("language", 23);
        // Set and then deleted, so the reload below shows that a removal is stored as well as a
        // value.
        prefs.DeleteKey("language");
        EXPECT_TRUE(prefs.LastError().empty()) << prefs.LastError();
    }
    PlayerPrefs reloaded(File());
    EXPECT_TRUE(reloaded.HasKey("soundplay"));
    EXPECT_FALSE(reloaded.GetBool("soundplay", true));
    EXPECT_EQ(reloaded.GetInt("logintype"), 2);
    EXPECT_FALSE(reloaded.HasKey("language"));
    // Ints and bools read as each other the way the game's checks expect.
    EXPECT_EQ(reloaded.GetInt("soundplay", 7), 0);
    // The stored value is 2, so a nonzero int other than 1 also reads as true.
    EXPECT_TRUE(reloaded.GetBool("logintype"));
    EXPECT_FALSE(fs::exists(_dir / "prefs.json.tmp"));
}

TEST_F(PlayerPrefsTest, ACrashMidWriteLeavesThePreviousValues) {
    {
        PlayerPrefs prefs(File());
        prefs.SetInt("logintype", 1);
        prefs.SetBool("soundplay", true);
    }
    // What a process killed while writing leaves behind: the old file whole, the new one half done.
    Write(_dir / "prefs.json.tmp", "{\n  \"logintype\": 3,\n  \"soundpl");

    // The half-written file is neither read nor reported: logintype is 1, not 3, and LastError
    // stays empty.
    PlayerPrefs prefs(File());
    EXPECT_EQ(prefs.GetInt("logintype"), 1);
    EXPECT_TRUE(prefs.GetBool("soundplay"));
    EXPECT_TRUE(prefs.LastError().empty());

    // The next write replaces the leftover and lands whole.
    prefs.SetInt("mode", 3);
    EXPECT_FALSE(fs::exists(_dir / "prefs.json.tmp"));
    // The first object is still alive here, so SetInt itself must have written the file, without
    // waiting for destruction.
    PlayerPrefs reloaded(File());
    EXPECT_EQ(reloaded.GetInt("mode"), 3);
    // Setting one key writes the earlier ones along with it, so logintype survives a write that
    // only changed mode.
    EXPECT_EQ(reloaded.GetInt("logintype"), 1);
}

TEST_F(PlayerPrefsTest, DamagedFilesGiveDefaultsAndAreKeptAside) {
    // Some of these are not JSON at all; others, such as [1, 2, 3] and null, are valid JSON but
    // not an object of keys.
    const char* damaged[] = {"", "{\"logintype\": 1,", "[1, 2, 3]", "\x89PNG\r\n\x1a\n", "null"};
    for (const char* text : damaged) {
        // Without this, the copy kept from the previous pass would satisfy the exists check below.
        fs::remove(_dir / "prefs.json.corrupt");
        Write(File(), text);
        PlayerPrefs prefs(File());
        EXPECT_FALSE(prefs.HasKey("logintype")) << text;
        EXPECT_TRUE(prefs.GetBool("soundplay", true));
        EXPECT_NE(prefs.LastError().find("not a preferences file"), std::string::npos) << prefs.LastError();
        EXPECT_TRUE(fs::exists(_dir / "prefs.json.corrupt")) << "the damaged file is kept for a look";
        prefs.SetInt("logintype", 1);
        // A fresh object reads from disk, which shows that the store is usable again after the
        // damage.
        EXPECT_EQ(PlayerPrefs(File()).GetInt("logintype"), 1);
    }

    // One unusable value costs only itself.
    Write(File(), R"({"logintype": 2, "language": "Korean", "mode": 99999999999, "soundplay": false})");
    PlayerPrefs prefs(File());
    EXPECT_EQ(prefs.GetInt("logintype"), 2);
    EXPECT_FALSE(prefs.GetBool("soundplay", true));
    // A string cannot serve as an int or bool, and 99999999999 is beyond the 2147483647 a 32-bit
    // int holds. Both keys count as absent, while their neighbours load.
    EXPECT_FALSE(prefs.HasKey("language"));
    EXPECT_FALSE(prefs.HasKey("mode"));
}

TEST_F(PlayerPrefsTest, AFailedWriteKeepsTheValueAndSaysWhy) {
    // With a regular file named blocker in the way, no directory can be made there, so the write
    // has to fail. The value then lives only in memory.
    Write(_dir / "blocker", "a file where the directory should be");
    PlayerPrefs prefs(_dir / "blocker" / "prefs.json");
    prefs.SetInt("logintype", 1);
    EXPECT_EQ(prefs.GetInt("logintype"), 1);
    EXPECT_FALSE(prefs.LastError().empty());
}

TEST(UserDataDirectory, FollowsXdgDataHomeThenHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the two
    // pointers are only tested for null.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";

    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(UserDataDirectory(), fs::path("/data/xdg/floorbreaker"));
    setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(UserDataDirectory(), fs::path("/home/player/.local/share/floorbreaker"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataDirectory(), fs::path("/home/player/.local/share/floorbreaker"));

    // If XDG_DATA_HOME was not set at the start, there is nothing to restore: the unsetenv above
    // already left it that way.
    if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

} // namespace
} // namespace Engine
