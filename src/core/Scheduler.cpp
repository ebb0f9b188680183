// The frame scheduler: resumes waiting routines once a frame and destroys stopped ones only when no
// routine code is on the stack.
#include "core/Scheduler.h"

#include <algorithm>
#include <utility>

namespace Core {

using detail::ETaskState;
using detail::EWait;
using detail::Task;

namespace {

// Frame times are sums of 1/60; a deadline that lands on a frame must not miss it by a rounding error.
constexpr double kTimeTolerance = 1e-9;

// The outermost frame owns its children through their Run awaiters, so one destroy takes them all.
void DestroyFrames(Task& task) {
    if (task.root) std::exchange(task.root, nullptr).destroy();
    task.leaf = nullptr;
    task.until = nullptr;
}

struct BusyScope {
    explicit BusyScope(int& busy) : _busy(busy) { ++_busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() { --_busy; }
    int& _busy;
};

} // namespace

Scheduler::Scheduler(const IClock& clock) : _clock(clock), _now(clock.Now()) {}

Scheduler::~Scheduler() {
    BusyScope busy(_busy);
    for (RoutineSet* set : _sets)
        set->_scheduler = nullptr;
    _sets.clear();
    for (auto& task : _tasks) {
        task->state = ETaskState::Killed;
        task->owner = nullptr;
    }
    for (auto& task : _tasks)
        DestroyFrames(*task);
}

void Scheduler::BeginFrame() {
    if (_ticking) return;
    ++_frame;
    _now = _clock.Now();
    _frameOpen = true;
}

void Scheduler::Tick() {
    // A routine cannot step the frame it is running in.
    if (_ticking) return;
    if (!_frameOpen) BeginFrame();
    _frameOpen = false;
    _ticking = true;
    {
        BusyScope busy(_busy);
        // Routines started during the step are appended and have already run up to their first wait.
        const std::size_t count = _tasks.size();
        for (std::size_t i = 0; i < count; ++i) {
            Task& task = *_tasks[i];
            if (task.state != ETaskState::Running) continue;
            bool ready = false;
            try {
                ready = Ready(task);
            } catch (...) {
                if (!_escaped) _escaped = std::current_exception();
                Kill(task);
                continue;
            }
            if (ready) Resume(task);
        }
    }
    _ticking = false;
    Settle();
    RethrowPending();
}

std::size_t Scheduler::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(
        _tasks.begin(), _tasks.end(), [](const auto& task) { return task->state == ETaskState::Running; }));
}

RoutineId Scheduler::Start(RoutineSet& owner, Routine routine) {
    if (routine.Done()) return {};
    auto made = std::make_unique<Task>();
    Task& task = *made;
    task.scheduler = this;
    task.owner = &owner;
    task.id = _nextId++;
    task.root = routine.Release();
    task.leaf = task.root;
    task.root.promise().task = &task;
    _tasks.push_back(std::move(made));
    const RoutineId id{task.id};
    {
        BusyScope busy(_busy);
        Resume(task);
    }
    Settle();
    RethrowPending();
    return id;
}

void Scheduler::Stop(RoutineSet& owner, RoutineId id) {
    for (auto& task : _tasks) {
        if (task->id == id.value && task->owner == &owner) {
            Kill(*task);
            break;
        }
    }
    Settle();
}

void Scheduler::StopAll(RoutineSet& owner) {
    for (auto& task : _tasks) {
        if (task->owner == &owner) Kill(*task);
    }
    Settle();
}

void Scheduler::Detach(RoutineSet& owner) {
    std::erase(_sets, &owner);
}

bool Scheduler::IsRunning(const RoutineSet& owner, RoutineId id) const {
    return std::any_of(_tasks.begin(), _tasks.end(), [&](const auto& task) {
        return task->id == id.value && task->owner == &owner && task->state == ETaskState::Running;
    });
}

std::size_t Scheduler::Count(const RoutineSet& owner) const {
    return static_cast<std::size_t>(std::count_if(_tasks.begin(), _tasks.end(), [&](const auto& task) {
        return task->owner == &owner && task->state == ETaskState::Running;
    }));
}

void Scheduler::BeginWait(Task& task, Routine::Handle waiting, EWait wait) {
    task.leaf = waiting;
    task.wait = wait;
    task.sinceFrame = _frame;
}

bool Scheduler::Ready(const Task& task) const {
    // Nothing resumes in the frame its wait began.
    if (_frame <= task.sinceFrame) return false;
    switch (task.wait) {
    case EWait::NextFrame:
        return true;
    case EWait::Seconds:
        return _now + kTimeTolerance >= task.deadline;
    case EWait::Until:
        return !task.until || task.until();
    case EWait::None:
        return false;
    }
    return false;
}

void Scheduler::Resume(Task& task) {
    Routine::Handle current = task.leaf;
    task.wait = EWait::None;
    task.until = nullptr;
    current.resume();
    // A child that ended hands control back to its parent from here, never from inside its own frame.
    while (current.done() && task.state == ETaskState::Running) {
        const Routine::Handle parent = current.promise().parent;
        if (!parent) {
            if (current.promise().exception && !_escaped) _escaped = current.promise().exception;
            task.state = ETaskState::Finished;
            task.owner = nullptr;
            _ended.push_back(&task);
            return;
        }
        current = parent;
        current.resume();
    }
}

void Scheduler::Kill(Task& task) {
    if (task.state != ETaskState::Running) return;
    task.state = ETaskState::Killed;
    task.owner = nullptr;
    _ended.push_back(&task);
}

void Scheduler::Settle() {
    if (_busy > 0 || _ended.empty()) return;
    {
        // Frame destructors may stop or start routines; those are queued and handled in this same loop.
        BusyScope busy(_busy);
        for (std::size_t i = 0; i < _ended.size(); ++i)
            DestroyFrames(*_ended[i]);
        _ended.clear();
    }
    std::erase_if(_tasks, [](const auto& task) { return !task->root; });
}

void Scheduler::RethrowPending() {
    if (_busy == 0 && _escaped) std::rethrow_exception(std::exchange(_escaped, nullptr));
}

// ---- awaiters ----

void NextFrameAwaiter::await_suspend(Routine::Handle waiting) const {
    Task& task = *waiting.promise().task;
    task.scheduler->BeginWait(task, waiting, EWait::NextFrame);
}

void SecondsAwaiter::await_suspend(Routine::Handle waiting) const {
    Task& task = *waiting.promise().task;
    Scheduler& scheduler = *task.scheduler;
    scheduler.BeginWait(task, waiting, EWait::Seconds);
    // A wait begun inside a frame counts from that frame's time. Negative or NaN spans wait one frame.
    const double start = scheduler._ticking || scheduler._frameOpen ? scheduler._now : scheduler._clock.Now();
    task.deadline = start + (seconds > 0.0 ? seconds : 0.0);
}

void UntilAwaiter::await_suspend(Routine::Handle waiting) {
    Task& task = *waiting.promise().task;
    task.scheduler->BeginWait(task, waiting, EWait::Until);
    task.until = std::move(predicate);
}

bool RunAwaiter::await_suspend(Routine::Handle parent) {
    Routine::Handle handle = child.Get(); // not const: the browser build's handle resumes only when mutable
    Routine::promise_type& promise = handle.promise();
    promise.parent = parent;
    promise.task = parent.promise().task;
    handle.resume();
    // A child that ended without waiting lets the parent go on in place, so long chains of such
    // children do not pile frames onto the stack. A stopped task goes no further.
    return !handle.done() || promise.task->state != ETaskState::Running;
}

void RunAwaiter::await_resume() const {
    if (child.Valid() && child.Get().promise().exception)
        std::rethrow_exception(child.Get().promise().exception);
}

// ---- RoutineSet ----

RoutineSet::RoutineSet(Scheduler& scheduler) : _scheduler(&scheduler) {
    scheduler._sets.push_back(this);
}

RoutineSet::~RoutineSet() {
    if (!_scheduler) return;
    _scheduler->StopAll(*this);
    _scheduler->Detach(*this);
}

RoutineId RoutineSet::Start(Routine routine) {
    return _scheduler ? _scheduler->Start(*this, std::move(routine)) : RoutineId{};
}

void RoutineSet::Stop(RoutineId id) {
    if (_scheduler && id) _scheduler->Stop(*this, id);
}

void RoutineSet::StopAll() {
    if (_scheduler) _scheduler->StopAll(*this);
}

bool RoutineSet::IsRunning(RoutineId id) const {
    return _scheduler && id && _scheduler->IsRunning(*this, id);
}

std::size_t RoutineSet::Count() const {
    return _scheduler ? _scheduler->Count(*this) : 0;
}

} // namespace Core
