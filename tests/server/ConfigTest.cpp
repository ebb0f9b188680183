// The configuration: the shipped files load and match the built-in defaults, and mistakes are named.
#include "server/Config.h"

#include "TestSupport.h"
#include "server/store/StoreFactory.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace GameServer::Test {
namespace {

const std::filesystem::path kServerAssets = std::filesystem::path(FB_ASSET_DIR) / "server";

TEST(ConfigTest, ShippedFilesLoadAndAgreeWithTheDefaults) {
    const ServerConfig defaults;
    const ServerConfig loaded = LoadServerConfig(kServerAssets / "floorbreaker-server.toml");
    EXPECT_EQ(loaded.clientVersion, "1.1");
    EXPECT_EQ(loaded.listen, defaults.listen);
    EXPECT_EQ(loaded.tokenLifetimeSeconds, defaults.tokenLifetimeSeconds);
    EXPECT_FALSE(loaded.devIdentityProvider);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(loaded.tablesDir) / "ItemTable.csv"));
    EXPECT_TRUE(loaded.economy == defaults.economy);
}

class ConfigFileTest : public testing::Test {
protected:
    std::filesystem::path Write(const std::string& text) {
        const auto path = _folder / "server.toml";
        std::ofstream(path) << text;
        return path;
    }

    TestSupport::TempFolder _scratch{"fb-config-test"};
    const std::filesystem::path _folder = _scratch.Path();
};

TEST_F(ConfigFileTest, MistakesAreNamed) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const std::vector<Case> cases{
        {"lisen = \"127.0.0.1:1\"", "lisen"},
        {"[auth]\ntoken_lifetime_hours = \"long\"", "auth.token_lifetime_hours"},
        {"[auth]\ntoken_lifetime_hours = 0", "auth.token_lifetime_hours"},
        {"[http]\nthreads = -4", "http.threads"},
        {"[economy.start]\ngold = 10\nsilver = 3", "start.silver"},
        {"[[economy.start.items]]\nitemkey = 21\nequip = \"hat\"", "equip"},
        {"[economy.start]\ngold = -1", "negative"},
        {"[client\nversion = 1", "line"},
        {"[economy.draw]\nweights = [1, 2, 3, 4]", "draw.weights"},
        {"[economy.stage]\nrewards_easy = [21, \"22\"]", "stage.rewards_easy"},
        {"[economy.operator]\nadd_item = 1", "operator.add_item"},
        {"[web]\nroot = 3", "web.root"},
        {"[web]\nfolder = \"site\"", "web.folder"},
        {"[store]\npostgres_batch_size = 0", "store.postgres_batch_size"},
        {"[store]\npostgres_batch_wait_us = -1", "store.postgres_batch_wait_us"},
        {"[store]\npostgres_batches_in_flight = 0", "store.postgres_batches_in_flight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            LoadServerConfig(Write(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST_F(ConfigFileTest, WebRootIsOffUnlessSetAndTakenFromTheFilesFolder) {
    EXPECT_TRUE(LoadServerConfig(Write("")).webRoot.empty());
    EXPECT_EQ(LoadServerConfig(Write("[web]\nroot = \"site\"\n")).webRoot, (_folder / "site").string());
    EXPECT_EQ(LoadServerConfig(Write("[web]\nroot = \"/srv/game\"\n")).webRoot, "/srv/game");
}

// A configuration copied elsewhere with its economy file keeps working from any working folder, and a
// file that is not there is named with the reason.
TEST_F(ConfigFileTest, PathsAreTakenFromTheFilesFolder) {
    const std::filesystem::path sub = _folder / "etc";
    std::filesystem::create_directories(sub);
    std::filesystem::copy_file(kServerAssets / "economy.toml", sub / "economy.toml");
    std::filesystem::create_directories(_folder / "tables");
    std::ofstream(sub / "server.toml") << "economy_file = \"economy.toml\"\ntables_dir = \"../tables\"\n";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    const std::filesystem::path relative = std::filesystem::relative(sub / "server.toml");
    ServerConfig loaded;
    EXPECT_NO_THROW(loaded = LoadServerConfig(relative));
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::equivalent(loaded.tablesDir, _folder / "tables")) << loaded.tablesDir;

    std::filesystem::remove(sub / "economy.toml");
    try {
        LoadServerConfig(sub / "server.toml");
        ADD_FAILURE() << "accepted a missing economy file";
    } catch (const ConfigError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find((sub / "economy.toml").string()), std::string::npos) << text;
        EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
    }
    try {
        LoadServerConfig(_folder / "absent.toml");
        ADD_FAILURE() << "accepted a missing configuration file";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("absent.toml: No such file"), std::string::npos) << e.what();
    }
}

TEST_F(ConfigFileTest, MissingTablesFolderIsNamed) {
    ServerConfig config = TestConfig();
    config.tablesDir = (_folder / "no-tables").string();
    TestDatabase database(EStoreKind::Sqlite);
    try {
        Service service(config, database.Open());
        ADD_FAILURE() << "started without tables";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("no-tables does not exist"), std::string::npos) << e.what();
    }
}

// The configurations the Debian package and the container install as /etc/floorbreaker, with the
// shipped economy.toml beside them: they load, keep the defaults' economy and store in /var/lib.
TEST_F(ConfigFileTest, PackagedConfigurationsLoad) {
    const std::filesystem::path packaging = std::filesystem::path(FB_ASSET_DIR).parent_path() / "packaging";
    std::filesystem::copy_file(kServerAssets / "economy.toml", _folder / "economy.toml");
    for (const char* file : {"debian/floorbreaker-server.toml", "container/floorbreaker-server.toml"}) {
        SCOPED_TRACE(file);
        std::filesystem::copy_file(packaging / file, _folder / "server.toml",
                                   std::filesystem::copy_options::overwrite_existing);
        ServerConfig loaded;
        ASSERT_NO_THROW(loaded = LoadServerConfig(_folder / "server.toml"));
        EXPECT_EQ(loaded.database, "sqlite:/var/lib/floorbreaker/floorbreaker.db");
        EXPECT_TRUE(loaded.economy == ServerConfig{}.economy);
        EXPECT_TRUE(loaded.tablesDir.empty()); // the installed tables, found from the executable
        EXPECT_FALSE(loaded.metricsListen.empty());
    }
}

TEST_F(ConfigFileTest, StartingItemsMustFitTheTables) {
    ServerConfig config = TestConfig();
    config.economy.startItems = {{28, 0, 0, EEquipSlot::Weapon}}; // an armour in the weapon slot
    TestDatabase database(EStoreKind::Sqlite);
    EXPECT_THROW(Service(config, database.Open()), ConfigError);
    config.economy.startItems = {{26, 0, 0, EEquipSlot::None}}; // gold is not an item
    EXPECT_THROW(Service(config, database.Open()), ConfigError);
}

TEST(StoreFactoryTest, AddressesAndRedaction) {
    EXPECT_THROW(OpenStore("mysql://x", {}), ConfigError);
    EXPECT_THROW(OpenStore("sqlite:", {}), ConfigError);
    try {
        OpenStore("sqlite:/nonexistent-fb-folder/sub/game.db", {});
        ADD_FAILURE() << "opened a database in a missing folder";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("does not exist (/nonexistent-fb-folder/sub)"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(RedactedAddress("postgresql://fb:s3cret@db.local:5432/game"),
              "postgresql://fb:***@db.local:5432/game");
    EXPECT_EQ(RedactedAddress("postgresql://db/game?password=s3cret&sslmode=require"),
              "postgresql://db/game?password=***&sslmode=require");
    EXPECT_EQ(RedactedAddress("sqlite:/var/lib/fb.db"), "sqlite:/var/lib/fb.db");
}

// Every way libpq takes a password from an address is one the process list would show.
TEST(StoreFactoryTest, APasswordInAnyPartOfTheAddressIsFound) {
    const struct {
        const char* address;
        bool holds;
    } cases[] = {
        {.address = "postgresql://fb:s3cret@db/game", .holds = true},
        {.address = "postgresql://fb@db/game?password=S3cret", .holds = true},
        {.address = "postgres://fb@db/game?sslmode=disable&password=S3cret", .holds = true},
        {.address = "POSTGRESQL://fb@db/game?PASSWORD=S3cret", .holds = true},
        {.address = "postgresql://fb@db/game?pass%77ord=S3cret", .holds = true},
        {.address = "postgresql://fb%3As3cret@db/game", .holds = true},
        {.address = "postgresql:///game?host=/run/pg&password=x", .holds = true},
        {.address = "host=db user=fb password=s3cret", .holds = true},
        {.address = "host=db password = s3cret", .holds = true},
        {.address = "postgresql://fb@db:5432/game", .holds = false},
        {.address = "postgresql://fb@db/game?sslmode=require&passfile=/etc/fb/pgpass", .holds = false},
        {.address = "postgresql://db/game?application_name=password", .holds = false},
        {.address = "host=db passfile=/etc/fb/pgpass", .holds = false},
        {.address = "sqlite:/srv/password=x/fb.db", .holds = false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressHoldsPassword(c.address), c.holds) << c.address;
}

} // namespace
} // namespace GameServer::Test
