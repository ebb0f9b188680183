// A bot that plays the game as a person would, through the test driver: it finds buttons by their node
// names, taps and drags them, and decides from what the screens show (the counters, the costs on the
// buttons, the pictures and levels in the inventory, the stage buttons' locks, the result screens). It
// never reads the game's state behind the screens. After each action it checks that the screen changed
// the way the action should have changed it, so a refused event, an error box or a screen that stops
// answering is reported as a problem.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Application;
class HeadlessPlatform;
class Node;
class TestDriver;
} // namespace Engine

namespace Bot {

struct BotOptions {
    // Stop after this many taps and drags (0: no limit).
    int actions = 2000;
    // Stop after this much game time (0: no limit).
    double gameMinutes = 0;
    std::uint32_t seed = 1;
    // A progress line every this many actions (0: only the last).
    int progressEvery = 100;
    // Buffs for advertisements. A buff ends at a moment of the backend's clock, which a bot on the
    // virtual clock outruns: hours of its play pass within one buff, so it leaves them out by default.
    bool buffAdvertisements = false;
    // Where the progress goes; null: nowhere.
    std::ostream* out = nullptr;
    // When set, the last screen (and the screen of any problem) is saved there as PNG.
    std::filesystem::path screenshotDirectory;
};

// What the last screen showed.
struct ScreenState {
    std::optional<std::int64_t> gold;
    std::optional<std::int64_t> diamonds;
    std::optional<std::int64_t> tickets;
    int atkLevel = 0;
    int hpLevel = 0;
    // Stage number across modes (index + 5 x (mode - 1)) of the highest stage whose button is open.
    int openStage = 0;
    // The floor the tower's menu says the next run starts on, and the player's rank it shows.
    int towerFloor = 0;
    std::string rank;
};

struct BotReport {
    int actions = 0;
    double gameSeconds = 0;
    int battles = 0;
    int stageClears = 0;
    int towerRuns = 0;
    int upgrades = 0;
    int draws = 0;
    int combines = 0;
    int equips = 0;
    int advertisements = 0;
    int bonusItems = 0;
    int trades = 0; // diamonds for gold
    ScreenState last;
    std::vector<std::string> problems;

    bool Ok() const { return problems.empty(); }
};

class PlayerBot {
public:
    PlayerBot(Engine::Application& app, Engine::HeadlessPlatform& platform, BotOptions options);
    // On any platform, through a driver made for it (a real window's, for instance).
    PlayerBot(Engine::Application& app, std::unique_ptr<Engine::TestDriver> driver, BotOptions options);
    ~PlayerBot();
    PlayerBot(const PlayerBot&) = delete;
    PlayerBot& operator=(const PlayerBot&) = delete;

    // Signs in, plays until the action or time budget is spent or a problem is found, and reports.
    BotReport Play();

    // Steps of a play that benchmarks and tests use on their own: sign in up to the main scene, and
    // start a stage's battle from the stage menu (true once it runs).
    bool SignIn();
    // The first inventory action, the first combine and the first battle, as the tutorial shows them
    // (nothing when no tutorial is shown); false when a problem was found.
    bool FollowTutorial();
    bool BeginStage(int stageNumber);

    // The stage number across modes as the bot prints it: "Easy 3", "Hard 5".
    static std::string StageName(int stageNumber);

private:
    struct Slot;

    // ---- Seeing -----------------------------------------------------------------------------------
    // The first node the player can see whose path ends in `names` (each a node name, in order from the
    // outside in, not necessarily adjacent); its full path, or nullopt.
    std::optional<std::string> Locate(std::initializer_list<std::string_view> names) const;
    bool Sees(std::initializer_list<std::string_view> names) const { return Locate(names).has_value(); }
    // The main screen's tab ("Tabs") or panel ("Panels") of that name, when the player can see it.
    std::optional<std::string> MainPart(std::string_view group, std::string_view name) const;
    // Whether the main screen shows the countdown badge of a running buff ("AtkBuff", "HpBuff").
    bool BuffRuns(std::string_view badge) const;
    std::optional<std::string> TextOf(std::initializer_list<std::string_view> names) const;
    // The first whole number in a node's text ("1,234" reads 1234); nullopt when there is none.
    std::optional<std::int64_t> NumberOf(std::initializer_list<std::string_view> names) const;
    static std::optional<std::int64_t> ParseNumber(std::string_view text);
    void ReadCounters();
    std::vector<Slot> ReadInventory() const;

    // ---- Doing ------------------------------------------------------------------------------------
    bool WaitWhileLoading();
    bool Tap(std::initializer_list<std::string_view> names);
    bool TapPath(const std::string& path);
    bool DragPath(const std::string& from, const std::string& to);
    void Wait(double seconds);
    // Runs frames until `done` holds or `seconds` of game time, and at least `leastWallSeconds` of wall
    // time, have passed; false on the time-out.
    bool WaitFor(const std::function<bool()>& done, double seconds, double leastWallSeconds = 3.0);
    bool OpenTab(std::string_view tab);
    void CloseTopPopup();
    // Switches off the open tab, so the hero's card shows.
    bool CloseTabs();

    // ---- Playing ----------------------------------------------------------------------------------
    // Message boxes, result screens and advertisements left open; true if one was handled.
    bool HandleInterruptions();
    // Presses Retry on the box that says the server cannot be reached; false when it is not up.
    bool AnswerRetryBox();
    void Prepare();
    // One combine of two matching pieces (two spare ones only, when asked); false when none was made.
    bool CombineOnce(bool spareOnly = false);
    void EquipBest();
    void Upgrade();
    // Buys the cheapest gold offer with diamonds the draws do not need, when the gold it brings (learnt
    // from the last purchase) lets `goldWanted` be paid; true when gold was bought.
    bool TradeDiamonds(std::int64_t goldWanted);
    void Draw();
    // Watches the rewarded advertisement behind `button`; `rewarded` tells, from the screen, that its
    // reward arrived. False when none was watched.
    bool WatchAdvertisement(std::initializer_list<std::string_view> button,
                            const std::function<bool()>& rewarded);
    void FightStage();
    void ClimbTower();
    // Watches a running battle until its result screen shows, tapping the bonus items that drift by.
    bool FollowBattle(std::string_view resultElement);
    // Closes a result screen and reads the counters it leaves.
    void CloseResult(std::string_view element);
    void ReadStageMenu();
    // The stage menu's mode (0 Easy .. 2 Hard) switched on; false when its toggle cannot be seen or
    // does not switch on (a mode not reached yet).
    bool SelectMode(int mode);

    void Problem(std::string what);
    bool Done() const;
    void Progress(bool last);
    void SaveScreen(const std::string& name);

    Engine::Application& _app;
    BotOptions _options;
    std::unique_ptr<Engine::TestDriver> _driver;
    BotReport _report;
    std::uint32_t _random;
    // The frontier stage that the last try could not clear (-1: none).
    int _failedStage = -1;
    int _towerStrengthAtLastRun = -1;
    int _strengthAtFailure = -1;
    // Levels the hero must gain before the failed frontier is tried again.
    int _growthWanted = 1;
    int _lastProgressAt = 0;
    const Engine::Node* _lastBonus = nullptr;
    std::int64_t _adDay = -1;
    int _adsToday = 0;
    // Pieces the bag showed when last open.
    int _inventoryCount = 0;
    // What the shop showed: a draw's price in diamonds, and the gold the cheapest offer brought.
    std::optional<std::int64_t> _drawPrice;
    std::optional<std::int64_t> _offerGold;
    // Presses of Retry in a row after which the box still stood.
    int _unansweredRetries = 0;
    // Each picture and level has one stat: what a look at the item's detail showed (kind, value).
    std::map<std::pair<std::string, int>, std::pair<std::string, std::int64_t>> _seenStats;
};

} // namespace Bot
