// Routines on the frame scheduler, stepped on the virtual clock.
#include "core/Scheduler.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Core::NextFrame;
using Core::Routine;
using Core::RoutineId;
using Core::RoutineSet;
using Core::Run;
using Core::Seconds;
using Core::Until;
using Log = std::vector<std::string>;

// Members are destroyed in reverse order of declaration: the set stops its routines first, then
// the scheduler and the clock go. The set needs the scheduler, and the scheduler the clock, so
// this order has to stay.
class Routines : public ::testing::Test {
protected:
    // Advances the clock one frame and steps it, as the main loop does.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the tick, so a routine resumed by the first Step reads frame
            // 1, not 0.
            clock.AdvanceFrame();
            scheduler.Tick();
        }
    }

    // Before the routines, which may still write to it as they go.
    Log log;
    Core::VirtualClock clock;
    Core::Scheduler scheduler{clock};
    RoutineSet set{scheduler};
};

// Logs when its frame is destroyed, to show what a stop takes with it.
struct Guard {
    Log* log;
    std::string name;
    // Runs both when a routine ends by itself and when its frame is destroyed in the middle of a
    // wait, so `log` has to outlive the routine.
    ~Guard() { log->push_back("~" + name); }
};

Routine Child(Log* log) {
    Guard guard{log, "child"};
    log->push_back("child starts");
    co_await NextFrame();
    log->push_back("child ends");
}

Routine Parent(Log* log) {
    Guard guard{log, "parent"};
    log->push_back("parent starts");
    // The child starts inside this line, without a frame in between. The parent goes on in the
    // tick in which the child ends, after the child's frame is gone, so "~child" comes before
    // "parent resumes".
    co_await Run(Child(log));
    log->push_back("parent resumes");
    co_await NextFrame();
    log->push_back("parent ends");
}

TEST_F(Routines, ChildRunsAtOnceAndParentResumesInTheFrameItEnds) {
    const RoutineId id = set.Start(Parent(&log));
    EXPECT_EQ(log, (Log{"parent starts", "child starts"}));
    EXPECT_TRUE(set.IsRunning(id));
    Step();
    EXPECT_EQ(log, (Log{"parent starts", "child starts", "child ends", "~child", "parent resumes"}));
    Step();
    EXPECT_EQ(log.back(), "~parent");
    EXPECT_FALSE(set.IsRunning(id));
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

// Uses up `startFrame` frames first, so that the timed wait begins inside that frame's step, then
// records the frame it came back on.
Routine WaitSeconds(double seconds, int startFrame, const Core::VirtualClock* clock,
                    std::int64_t* resumedAt) {
    for (int i = 0; i < startFrame; ++i)
        co_await NextFrame();
    co_await Seconds(seconds);
    *resumedAt = clock->Frames();
}

TEST_F(Routines, SecondsResumeOnTheFirstFrameAtOrPastTheTime) {
    struct Case {
        double seconds;
        int startFrame; // the frame whose step begins the wait (0: before the first step)
        std::int64_t expectedFrame;
    };
    // At 60 frames a second, 0.5 s is frame 30 exactly, while 0.51 s is 30.6 frames and so resumes
    // on 31. A negative or NaN time acts like zero: the wait begun on frame 2 ends on 3.
    const Case cases[] = {
        {0.5, 0, 30},       {0.1, 1, 7}, // 1/60 + 0.1 is 7/60 give or take a rounding error
        {1.0 / 60.0, 0, 1}, {0.51, 0, 31},        {0.0, 3, 4}, // a zero wait still waits for the next frame
        {-2.0, 0, 1},       {std::nan(""), 2, 3},
    };
    // Sized once before the loop because each routine keeps a pointer to its element. The -1 stays
    // if a routine never resumes.
    std::vector<std::int64_t> resumed(std::size(cases), -1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        set.Start(WaitSeconds(cases[i].seconds, cases[i].startFrame, &clock, &resumed[i]));
    }
    Step(40);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(resumed[i], cases[i].expectedFrame) << "case " << i;
    }
}

Routine WaitFor(const bool* flag, Log* log) {
    // Captures the pointer, not the value, so each check reads the flag as it is at that moment.
    auto isSet = [flag] { return *flag; };
    co_await Until(isSet);
    log->push_back("through");
}

TEST_F(Routines, UntilGoesOnAtOnceWhenItHoldsAndElseOnTheFirstFrameItDoes) {
    bool ready = true;
    set.Start(WaitFor(&ready, &log));
    EXPECT_EQ(log, (Log{"through"}));

    ready = false;
    set.Start(WaitFor(&ready, &log));
    Step(3);
    EXPECT_EQ(log.size(), 1u);
    ready = true;
    // Setting the flag resumes nothing by itself; the condition is looked at again in the next
    // step.
    EXPECT_EQ(log.size(), 1u);
    Step();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Routines, StoppingTheOwnerMidWaitDestroysParentAndChild) {
    {
        // Leaving the scope destroys the set while the child is still waiting. The child's frame
        // goes before the parent's, and nothing is left to resume in the later steps.
        RoutineSet owner(scheduler);
        owner.Start(Parent(&log));
        EXPECT_EQ(owner.Count(), 1u);
    }
    EXPECT_EQ(log, (Log{"parent starts", "child starts", "~child", "~parent"}));
    Step(3);
    EXPECT_EQ(log.size(), 4u);

    log.clear();
    const RoutineId id = set.Start(Parent(&log));
    set.Start(Child(&log));
    set.Stop(id);
    // The second "child starts" is the routine started on its own. Stopping the parent takes its
    // own child along but leaves that one running, hence the count of 1.
    EXPECT_EQ(log, (Log{"parent starts", "child starts", "child starts", "~child", "~parent"}));
    EXPECT_EQ(set.Count(), 1u);
    set.StopAll();
    EXPECT_EQ(set.Count(), 0u);
}

// Takes a pointer to the id because the victim is started after this routine. The id is read after
// the first wait, when the test has filled it in.
Routine Stopper(RoutineSet* set, const RoutineId* victim, Log* log) {
    co_await NextFrame();
    set->Stop(*victim);
    log->push_back("stopped it");
    set->StopAll(); // itself included: it carries on to its next wait and no further
    log->push_back("stopped all");
    co_await NextFrame();
    log->push_back("never");
}

Routine Ticker(Log* log) {
    Guard guard{log, "ticker"};
    for (;;) {
        co_await NextFrame();
        log->push_back("tick");
    }
}

TEST_F(Routines, KillsRequestedDuringATickApplyAfterIt) {
    RoutineId victim;
    // Started first so that it is resumed first and can stop the ticker before the ticker's turn
    // in the same step.
    set.Start(Stopper(&set, &victim, &log));
    victim = set.Start(Ticker(&log));
    Step();
    // The ticker came later in the same step: it is not resumed, and its frame goes only after the step.
    EXPECT_EQ(log, (Log{"stopped it", "stopped all", "~ticker"}));
    EXPECT_EQ(scheduler.RunningCount(), 0u);
    Step(2);
    EXPECT_EQ(log.size(), 3u);
}

Routine DestroyOwner(std::unique_ptr<RoutineSet>* owner, Log* log) {
    Guard guard{log, "destroyer"};
    co_await NextFrame();
    // Destroys the set that owns this very routine while it is running. The routine still reaches
    // its next wait, and its frame is destroyed after the step, so "owner gone" is logged before
    // "~destroyer".
    owner->reset();
    log->push_back("owner gone");
    co_await NextFrame();
    log->push_back("never");
}

TEST_F(Routines, ARoutineMayDestroyItsOwnOwner) {
    auto owner = std::make_unique<RoutineSet>(scheduler);
    owner->Start(DestroyOwner(&owner, &log));
    owner->Start(Ticker(&log));
    Step(2);
    EXPECT_EQ(log, (Log{"owner gone", "~destroyer", "~ticker"}));
}

Routine Empty(int* count) {
    ++*count;
    co_return;
}

// The first loop runs inside Start and the second inside a tick, so both ways of resuming a parent
// are put under the same load.
Routine ManyEmptyChildren(int children, int* count) {
    for (int i = 0; i < children; ++i)
        co_await Run(Empty(count));
    co_await NextFrame();
    for (int i = 0; i < children; ++i)
        co_await Run(Empty(count));
}

// Counts on the way back up, once per level from 0 to `depth`: a depth of 200 gives 201.
Routine Nested(int depth, int* count) {
    if (depth > 0) co_await Run(Nested(depth - 1, count));
    ++*count;
}

TEST_F(Routines, ChildrenThatEndWithoutWaitingDoNotGrowTheStack) {
    int count = 0;
    // If each finished child resumed its parent by a nested call, 100000 of them would pile up on
    // the stack.
    set.Start(ManyEmptyChildren(100000, &count));
    EXPECT_EQ(count, 100000);
    Step();
    EXPECT_EQ(count, 200000);

    count = 0;
    set.Start(Nested(200, &count));
    EXPECT_EQ(count, 201);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

Routine Thrower() {
    co_await NextFrame();
    throw std::runtime_error("bad step");
}

Routine Catcher(Log* log) {
    try {
        co_await Run(Thrower());
    } catch (const std::runtime_error& error) {
        log->push_back(error.what());
    }
}

TEST_F(Routines, ExceptionsReachTheParentOrLeaveTheStep) {
    // The same exception takes two ways: Catcher awaits its thrower and catches it, while the bare
    // Thrower has no parent, so its exception comes out of Tick. The ticker, started last, shows
    // that the step still reached the routines after the failure.
    set.Start(Catcher(&log));
    set.Start(Thrower());
    set.Start(Ticker(&log));
    EXPECT_THROW(Step(), std::runtime_error);
    // The step ran to its end before the exception left it.
    EXPECT_EQ(log, (Log{"bad step", "tick"}));
    // Catcher has ended and the bare Thrower has failed, which leaves the ticker.
    EXPECT_EQ(scheduler.RunningCount(), 1u);
}

TEST(RoutineSetAlone, OutlivingItsSchedulerDropsNewRoutines) {
    Core::VirtualClock clock;
    Log log;
    auto scheduler = std::make_unique<Core::Scheduler>(clock);
    RoutineSet set(*scheduler);
    set.Start(Ticker(&log));
    // Destroying the scheduler destroys the frames of waiting routines at once. The set stays
    // usable: a later Start gives back an id that tests false and holds on to nothing.
    scheduler.reset();
    EXPECT_EQ(log, (Log{"~ticker"}));
    EXPECT_FALSE(set.Start(Ticker(&log)));
    EXPECT_EQ(set.Count(), 0u);
}

} // namespace
