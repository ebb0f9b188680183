// The country reported at sign-in, the user data directory and the stored device id.
#include "game/net/ClientIdentity.h"

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace Varnel::Web {
namespace {

namespace fs = std::filesystem;

// An empty country means that the locale names no territory that can be reported.
struct LocaleCase {
    const char* locale;
    const char* country;
};

class CountryOfLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CountryOfLocale, TakesTheTerritory) {
    EXPECT_EQ(ClientIdentity::CountryOfLocale(GetParam().locale), GetParam().country) << GetParam().locale;
}

// The codeset after the dot and the modifier after the at sign are cut off, and zh_tw comes back
// in capitals as TW. A territory has to be two letters: 419 is a numeric region and U1 holds a
// digit, so both give an empty string, as do C and POSIX, which have no underscore part.
INSTANTIATE_TEST_SUITE_P(Cases, CountryOfLocale,
                         ::testing::Values(LocaleCase{"ko_KR.UTF-8", "KR"}, LocaleCase{"en_US", "US"},
                                           LocaleCase{"ru_RU.UTF-8@euro", "RU"}, LocaleCase{"zh_tw", "TW"},
                                           LocaleCase{"C", ""}, LocaleCase{"POSIX", ""},
                                           LocaleCase{"C.UTF-8", ""}, LocaleCase{"es_419.UTF-8", ""},
                                           LocaleCase{"en_U1", ""}, LocaleCase{"", ""}));

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
    // A null value removes the variable. The old value is saved on the first call for a name;
    // later calls for that name must not overwrite it, or the destructor would put back a value
    // the test itself had set.
    void Set(const char* name, const char* value) {
        if (!_saved.contains(name)) {
            const char* old = std::getenv(name);
            // nullopt records that the variable was unset, which is not the same as set to an
            // empty string.
            _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : _saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> _saved;
};

TEST(SystemCountry, FirstLocaleVariableThatIsSetDecides) {
    ScopedEnvironment environment;
    environment.Set("LC_ALL", nullptr);
    environment.Set("LC_MESSAGES", nullptr);
    environment.Set("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(ClientIdentity::SystemCountry(), "KR");
    environment.Set("LC_MESSAGES", "ru_RU.UTF-8");
    EXPECT_EQ(ClientIdentity::SystemCountry(), "RU");
    // LC_ALL is set, so it decides although LC_MESSAGES still says ru_RU. C has no territory, and
    // the result is ZZ instead of a fall back to RU.
    environment.Set("LC_ALL", "C");
    EXPECT_EQ(ClientIdentity::SystemCountry(), "ZZ");
    environment.Set("LC_ALL", nullptr);
    environment.Set("LC_MESSAGES", nullptr);
    environment.Set("LANG", nullptr);
    EXPECT_EQ(ClientIdentity::SystemCountry(), "ZZ");
}

TEST(UserDataDirectory, PrefersAnAbsoluteXdgDataHome) {
    ScopedEnvironment environment;
    environment.Set("HOME", "/home/player");
    environment.Set("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(ClientIdentity::UserDataDirectory(), fs::path("/data/xdg/floorbreaker"));
    // A relative XDG_DATA_HOME is passed over as if it were unset, so the path comes from HOME.
    environment.Set("XDG_DATA_HOME", "relative/xdg");
    EXPECT_EQ(ClientIdentity::UserDataDirectory(), fs::path("/home/player/.local/share/floorbreaker"));
    environment.Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(ClientIdentity::UserDataDirectory(), fs::path("/home/player/.local/share/floorbreaker"));
}

TEST(DeviceId, IsMadeOnceKeptPrivateAndRemadeWhenDamaged) {
    const TestSupport::TempFolder scratch("fb-id");
    // The subfolder is not made here, so the first call has to create it before it can store the
    // id.
    const fs::path folder = scratch.Path() / "nested";

    const std::string id = ClientIdentity::LoadOrCreateDeviceId(folder);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(ClientIdentity::LoadOrCreateDeviceId(folder), id);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "device_id").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // Five characters instead of 32 count as damage, so the next call replaces the file with a new
    // id.
    std::ofstream(folder / "device_id", std::ios::trunc) << "short";
    const std::string remade = ClientIdentity::LoadOrCreateDeviceId(folder);
    EXPECT_EQ(remade.size(), 32u);
    EXPECT_NE(remade, id);
}

} // namespace
} // namespace Varnel::Web
