// The frame scheduler that steps routines, and RoutineSet, the per-owner handle that starts and stops
// them. A routine lives until it ends, its owner stops it, or the owner goes; its children go with it.
#pragma once

#include "core/Clock.h"
#include "core/Routine.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace Core {

class RoutineSet;
class Scheduler;

// Names one started routine; the default value names none.
struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

namespace detail {

enum class EWait { None, NextFrame, Seconds, Until };
enum class ETaskState { Running, Finished, Killed };

// One started routine: its outermost frame, the innermost frame now waiting, and what it waits for.
struct Task {
    Scheduler* scheduler = nullptr;
    RoutineSet* owner = nullptr;
    std::uint64_t id = 0;
    Routine::Handle root;
    Routine::Handle leaf;
    ETaskState state = ETaskState::Running;
    EWait wait = EWait::None;
    std::uint64_t sinceFrame = 0;
    double deadline = 0.0;
    std::function<bool()> until;
};

} // namespace detail

class Scheduler {
public:
    explicit Scheduler(const IClock& clock);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Opens a frame: its number and time. The loop calls it first thing in a frame, so that a wait begun
    // anywhere in that frame (posted work, input, Start, Update, a scene activation) counts from it and
    // ends no sooner than the next.
    void BeginFrame();
    // Steps the open frame (opening one first if BeginFrame was not called since the last step): every
    // routine whose wait is over resumes once, in the order they were started.
    // Routines stopped meanwhile are destroyed when the step is over. The first exception that escaped
    // a routine is rethrown after the step.
    void Tick();

    std::uint64_t Frame() const { return _frame; }
    // Time of the current (or last) frame.
    double Now() const { return _now; }
    std::size_t RunningCount() const;

private:
    friend class RoutineSet;
    friend struct NextFrameAwaiter;
    friend struct SecondsAwaiter;
    friend struct UntilAwaiter;
    friend struct RunAwaiter;

    RoutineId Start(RoutineSet& owner, Routine routine);
    void Stop(RoutineSet& owner, RoutineId id);
    void StopAll(RoutineSet& owner);
    void Detach(RoutineSet& owner);
    bool IsRunning(const RoutineSet& owner, RoutineId id) const;
    std::size_t Count(const RoutineSet& owner) const;

    void BeginWait(detail::Task& task, Routine::Handle waiting, detail::EWait wait);
    bool Ready(const detail::Task& task) const;
    void Resume(detail::Task& task);
    void Kill(detail::Task& task);
    void Settle();
    void RethrowPending();

    const IClock& _clock;
    std::vector<std::unique_ptr<detail::Task>> _tasks;
    // Tasks that ended or were stopped and whose frames are still to be destroyed.
    std::vector<detail::Task*> _ended;
    std::vector<RoutineSet*> _sets;
    std::exception_ptr _escaped;
    std::uint64_t _frame = 0;
    std::uint64_t _nextId = 1;
    double _now = 0.0;
    // Above zero while routine code may be on the stack: frames are then only marked, never destroyed.
    int _busy = 0;
    bool _ticking = false;
    bool _frameOpen = false;
};

// The routines of one owner (a component, a screen). Destroying the set stops them all.
class RoutineSet {
public:
    explicit RoutineSet(Scheduler& scheduler);
    RoutineSet(const RoutineSet&) = delete;
    RoutineSet& operator=(const RoutineSet&) = delete;
    ~RoutineSet();

    // Starts the routine at once: it runs up to its first wait before this returns. If it ends there
    // the id is already not running. Without a scheduler (it is gone) the routine is dropped unrun.
    RoutineId Start(Routine routine);
    // Stops one routine of this set, children included; ids of other sets are ignored.
    void Stop(RoutineId id);
    void StopAll();
    bool IsRunning(RoutineId id) const;
    std::size_t Count() const;

private:
    friend class Scheduler;
    Scheduler* _scheduler;
};

} // namespace Core
