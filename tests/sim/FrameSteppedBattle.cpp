// The frame-by-frame battles: units with attack turns and walks home, the stage and tower loops, all
// stepping on Core::Scheduler one 60 Hz frame at a time.
#include "FrameSteppedBattle.h"

#include "core/Clock.h"
#include "core/Routine.h"
#include "core/Scheduler.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace GameServer::Sim::Testing {
namespace {

using Core::NextFrame;
using Core::Routine;
using Core::Run;
using Core::Seconds;

// A hang would be a fault of the loops; no test fight comes near this.
constexpr std::int64_t kFrameLimit = 50'000'000;

// The battle field: the clock, the routines, and the timed callbacks of moves and animations.
class Field {
public:
    // Keeps a reference, so the setup must outlive the field. The scheduler is built on the clock
    // and the routines on the scheduler, which fixes the order of these members.
    explicit Field(const FrameSteppedSetup& setup) : setup(setup), scheduler(clock), routines(scheduler) {}

    // The key is the due frame and then a running number, so callbacks due in the same frame fire
    // in the order they were booked.
    void After(std::int64_t frames, std::function<void()> callback) {
        _callbacks.emplace(std::pair{Frame() + frames, _nextOrder++}, std::move(callback));
    }
    std::int64_t Frame() const { return clock.Frames(); }

    // The order within a frame decides whether a routine waiting for a unit to come home goes on
    // in that same frame or one later; the arithmetic side is told this as turnEndLag 0 or 1.
    void Step() {
        clock.AdvanceFrame();
        if (setup.callbacksBeforeRoutines) {
            FireDue();
            scheduler.Tick();
        } else {
            scheduler.Tick();
            FireDue();
        }
        if (Frame() > kFrameLimit) throw std::runtime_error("frame-stepped battle did not end");
    }

    const FrameSteppedSetup& setup;
    Core::VirtualClock clock;
    Core::Scheduler scheduler;
    Core::RoutineSet routines;

private:
    void FireDue() {
        while (!_callbacks.empty() && _callbacks.begin()->first.first <= Frame()) {
            // Taken out of the map before it runs, because a callback may book the next one, as
            // the end of a walk does through PlayAttack.
            auto callback = std::move(_callbacks.begin()->second);
            _callbacks.erase(_callbacks.begin());
            callback();
        }
    }

    std::map<std::pair<std::int64_t, std::int64_t>, std::function<void()>> _callbacks;
    std::int64_t _nextOrder = 0;
};

struct Unit {
    Field* field = nullptr;
    bool isHero = false;
    UnitSpec kind;
    int hp = 1;
    bool isTurn = false;
    std::function<void()> attackHandler;

    void GetHit(int damaged) { hp -= damaged; }

    // Clearing isTurn is what ends the turn Move waits for. The walk home is booked for units that
    // strike from where they stand as well.
    void ReturnMove() {
        field->After(field->setup.timing.walkFrames, [this] { isTurn = false; });
    }

    void PlayAttack() {
        field->After(field->setup.timing.AttackFrames(kind.itemKey), [this] { OnAttackComplete(); });
    }

    void OnAttackComplete() {
        // Empties the member before the call, so a handler lands its blow once. Damage falls at
        // the end of the attack, before the walk home.
        auto handler = std::exchange(attackHandler, nullptr);
        if (handler) handler();
        // The hero's walk home is started by the handler its loop gave it.
        if (!isHero) ReturnMove();
    }
};

// The attack turn: a frame, the walk up (unless the unit strikes from where it stands), "Attack", and
// the walk home; the turn is over once the unit is home.
Routine Move(Unit* self, std::function<void()> attackHandle) {
    // With walks of 60 frames and an attack of 30, a walking unit is home 150 frames after this
    // wait, a standing one after 90.
    co_await NextFrame();
    self->isTurn = true;
    self->attackHandler = std::move(attackHandle);
    if (self->kind.walks) {
        Unit* unit = self;
        self->field->After(self->field->setup.timing.walkFrames, [unit] { unit->PlayAttack(); });
    } else {
        self->PlayAttack();
    }
    while (self->isTurn)
        co_await NextFrame();
}

// Asked anew at each blow, so a buff that starts or ends during the run counts from the next blow
// on.
HeroStats StatsNow(const Field& field) {
    return field.setup.hero(field.Frame());
}

// ---- Stage loop

struct StageRun {
    // Routines and callbacks hold pointers into the run, so it must stay in place until `sent` is
    // filled, which also ends the driver's loop.
    explicit StageRun(const FrameSteppedSetup& setup) : field(setup) {}
    Field field;
    Unit hero;
    Unit enemy;
    int stage = 0;
    int mode = 1;
    int floor = 1;
    FloorSpec floorData;
    std::optional<FrameSteppedResult> sent;
};

Routine StageBeginFloor(StageRun* run) {
    co_await NextFrame();
    run->floorData = run->field.setup.tables->Floor(run->stage, run->floor);
    // The mode scales hit points here and attack in StageBattle: 6 in mode 3 becomes 18.
    run->enemy.hp = run->floorData.hp * run->mode;
    if (run->floor % 5 == 0) co_await Seconds(1.0);
    run->enemy.kind = run->floorData.monster;
}

Routine StageBattle(StageRun* run) {
    co_await NextFrame();
    for (;;) {
        // A monster that starts without hit points costs no turn at all.
        if (run->enemy.hp > 0) {
            std::function<void()> heroBlow = [run] {
                run->enemy.GetHit(StatsNow(run->field).atk);
                // Without this the hero's isTurn would stay set and Move would wait forever.
                run->hero.ReturnMove();
            };
            co_await Run(Move(&run->hero, std::move(heroBlow)));
        }
        if (run->enemy.hp <= 0) break;
        if (run->hero.hp <= 0) break;
        std::function<void()> monsterBlow = [run] { run->hero.GetHit(run->floorData.atk * run->mode); };
        co_await Run(Move(&run->enemy, std::move(monsterBlow)));
        if (run->hero.hp <= 0) break;
    }
}

// The second passes after a lost floor too, so it counts towards the frame sent.
Routine StageEndFloor(StageRun* run) {
    if (run->hero.hp > 0) ++run->floor;
    co_await Seconds(1.0);
}

Routine StageFloors(StageRun* run) {
    for (;;) {
        co_await Run(StageBeginFloor(run));
        co_await Run(StageBattle(run));
        co_await Run(StageEndFloor(run));
        if (run->floor > 10 || run->hero.hp <= 0) break;
    }
}

Routine StageRoutine(StageRun* run) {
    co_await NextFrame(); // begin-stage
    co_await Run(StageFloors(run));
    co_await NextFrame(); // end-stage
    // Floors cleared: after all ten the counter stands at 11 and 10 is sent; a fall on floor 4
    // sends 3.
    run->sent = FrameSteppedResult{run->floor - 1, run->hero.hp, run->field.Frame()};
}

// ---- Infinity loop

struct InfinityRun {
    explicit InfinityRun(const FrameSteppedSetup& setup) : field(setup) {}
    Field field;
    Unit hero;
    Unit enemy;
    int floor = 1;
    bool running = false;
    std::function<int()> draw;
    std::optional<FrameSteppedResult> sent;
};

// nearbyint follows the rounding mode, by default to nearest with ties to even: floor 20 gives
// 27.5 and so 28.
int TowerHP(int floor) {
    return static_cast<int>(std::nearbyint(static_cast<float>(floor) * 1.4f - 0.5f));
}
// The cast drops the fraction: floor 2 gives about 2.3 and so 2.
int TowerATK(int floor) {
    return static_cast<int>(std::pow(static_cast<float>(floor), 1.2f));
}

Routine TowerBeginFloor(InfinityRun* run) {
    co_await NextFrame();
    // Refilled on every floor, unlike the stage, where one supply lasts the whole run.
    run->hero.hp = StatsNow(run->field).hp;
    int r = run->draw();
    // An 11 is drawn again. Draw 10 takes index 9, 12 takes 10 and 20 takes 18, so the table needs
    // 19 entries.
    while (r == 11)
        r = run->draw();
    // The draws 1..20 without 11 are the table's entries in order.
    run->enemy.kind =
        run->field.setup.tables->InfinityMonsters()[static_cast<std::size_t>(r < 11 ? r - 1 : r - 2)];
    run->enemy.hp = TowerHP(run->floor);
}

// The hero strikes without looking at the monster first, so even floor 0 with its 0 hit points
// costs a turn.
Routine TowerBattle(InfinityRun* run) {
    co_await NextFrame();
    for (;;) {
        std::function<void()> heroBlow = [run] {
            run->enemy.GetHit(StatsNow(run->field).atk);
            run->hero.ReturnMove();
        };
        co_await Run(Move(&run->hero, std::move(heroBlow)));
        if (run->enemy.hp <= 0) break;
        std::function<void()> monsterBlow = [run] { run->hero.GetHit(TowerATK(run->floor)); };
        co_await Run(Move(&run->enemy, std::move(monsterBlow)));
        if (run->hero.hp <= 0) break;
    }
}

// A lost floor is not counted up, so the floor sent is the one the hero fell on.
Routine TowerEndFloor(InfinityRun* run) {
    if (run->hero.hp > 0 && run->enemy.hp <= 0) ++run->floor;
    co_await Seconds(1.0);
}

// There is no top floor: the climb ends when the hero falls or the driver stops it.
Routine TowerFloors(InfinityRun* run) {
    for (;;) {
        co_await Run(TowerBeginFloor(run));
        co_await Run(TowerBattle(run));
        co_await Run(TowerEndFloor(run));
        if (run->hero.hp <= 0) break;
    }
}

Routine TowerEndStage(InfinityRun* run) {
    co_await NextFrame();
    run->running = false;
    run->sent = FrameSteppedResult{run->floor, run->hero.hp, run->field.Frame()};
}

Routine TowerRoutine(InfinityRun* run, int startFloor) {
    co_await NextFrame(); // begin-stage
    run->running = true;
    run->floor = startFloor;
    co_await Run(TowerFloors(run));
    co_await Run(TowerEndStage(run));
}

void PrepareUnits(Field& field, Unit& hero, Unit& enemy) {
    hero.field = &field;
    hero.isHero = true;
    hero.kind = field.setup.tables->Hero();
    enemy.field = &field;
}

} // namespace

// Hit points are read once, at frame 0, and carried from floor to floor.
FrameSteppedResult FightStageFrames(const FrameSteppedSetup& setup, int stageIndex, int mode) {
    StageRun run(setup);
    PrepareUnits(run.field, run.hero, run.enemy);
    run.stage = stageIndex;
    run.mode = mode;
    run.hero.hp = StatsNow(run.field).hp;
    run.field.routines.Start(StageRoutine(&run));
    while (!run.sent)
        run.field.Step();
    return *run.sent;
}

FrameSteppedResult FightInfinityFrames(const FrameSteppedSetup& setup, int startFloor,
                                       std::function<int()> draw, std::optional<int> stopAtFloor) {
    InfinityRun run(setup);
    PrepareUnits(run.field, run.hero, run.enemy);
    run.draw = std::move(draw);
    run.field.routines.Start(TowerRoutine(&run, startFloor));
    bool stopped = false;
    while (!run.sent) {
        run.field.Step();
        // `running` keeps the stop from matching the counter's initial 1 before TowerRoutine has
        // set the start floor. A stop floor that is never reached leaves the run to end by the
        // hero's fall.
        if (stopAtFloor && !stopped && run.running && run.floor == *stopAtFloor) {
            // The stop button: every routine of the run ends, then the end-stage routine runs.
            stopped = true;
            // Ends the routines only; callbacks already booked stay in the field and can still
            // fire before the result is sent.
            run.field.routines.StopAll();
            run.field.routines.Start(TowerEndStage(&run));
        }
    }
    return *run.sent;
}

} // namespace GameServer::Sim::Testing
