// A clean game state for event tests: the scripted backend registered, a shell that records what the
// replies asked of the screens, the shipped tables loaded, and snapshots of the player record and the
// owned items for comparing what changed with what must not.
#pragma once

#include "core/Log.h"
#include "core/MainThreadDispatcher.h"
#include "game/net/IBackend.h"
#include "game/net/ScriptedBackend.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/state/IGameShell.h"
#include "game/util/Utilize.h"
#include "tables/TableManager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Varnel::Testing {

class RecordingShell final : public IGameShell {
public:
    void ShowElement(const std::string& name, const std::string& category, bool, bool) override {
        calls.push_back("show " + category + "/" + name);
    }
    void HideElement(const std::string& name, const std::string& category, bool, bool) override {
        calls.push_back("hide " + category + "/" + name);
    }
    void PlaySound(const std::string& name, float) override { calls.push_back("sound " + name); }
    void SetToastText(const std::string& msg) override { calls.push_back("toast " + msg); }
    void SetTutorialState(ETutorial) override {}
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>&) override {}

    std::vector<std::string> calls;
};

class RecordingAnalytics final : public IAnalyticsSink {
public:
    void LogEvent(const std::string& logevent, const std::vector<AnalyticsParameter>& parameters) override {
        std::string line = logevent;
        for (const auto& parameter : parameters) {
            line += " " + parameter.name + "=";
            if (const auto* number = std::get_if<std::int64_t>(&parameter.value))
                line += std::to_string(*number);
        }
        events.push_back(line);
    }
    std::vector<std::string> events;
};

// Every value of the player record that replies may change.
struct UserSnapshot {
    std::int64_t gold = 0;
    int diamond = 0;
    int infinityticket = 0;
    int stage = 0;
    int infinitystage = 0;
    int hp = 0;
    int atk = 0;
    int mode = 0;
    std::int64_t weapon = 0;
    std::int64_t armor = 0;
    std::int64_t atktime = 0;
    std::int64_t hptime = 0;
    int admove = 0;
    int rank = 0;
    int bonusdiamond = 0;

    bool operator==(const UserSnapshot&) const = default;
    static UserSnapshot Take();
    void Apply() const;
};
std::ostream& operator<<(std::ostream& out, const UserSnapshot& user);

// One owned (or won) item as the screens see it.
struct ItemView {
    std::int64_t id = 0;
    int key = 0;
    std::int64_t invenID = 0;
    int grade = 0;
    int count = 0;
    int level = 0;
    bool isNew = false;
    int getItemCount = 0;

    bool operator==(const ItemView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ItemView& item);
std::vector<ItemView> View(const GameDocument::ItemMap& map);

// {"itemkey", "invenkey", "batched", "level", "count", "grade"}, all JSON numbers.
Web::JSONNode ItemEntry(int itemkey, std::int64_t invenkey, int grade = 0, int count = 1, int level = 0);
Web::JSONNode GoodsEntry(int itemkey, std::int64_t count);

class NetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs what the backend posted, as the main loop does at the start of a frame.
    void Deliver();
    // An owned item made the way replies make them.
    std::shared_ptr<ItemTable::Data> Own(int key, std::int64_t invenID, int grade = 0);
    static void ResetState();

    Core::MainThreadDispatcher dispatcher;
    std::shared_ptr<Web::ScriptedBackend> backend;
    std::shared_ptr<RecordingShell> shell;
    std::shared_ptr<RecordingAnalytics> analytics;
    // What the error log received: where a faulty reply stopped.
    std::vector<std::string> errors;

private:
    Core::LogSink _savedSink;
};

// Shows a case by its name in failure messages instead of its bytes. Test files bring it into their own
// namespace with `using Testing::PrintTo;`.
template <typename Case>
requires requires(const Case& c) {
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Names parameterised cases after their `name` field.
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// Item-table keys of the shipped tables used by the tests.
inline constexpr int kSwordD = 21; // weapon
inline constexpr int kSwordC = 22;
inline constexpr int kVestD = 28; // armour

} // namespace Varnel::Testing
