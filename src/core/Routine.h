// Routines: C++20 coroutines stepped once a frame by a Scheduler. A routine waits with
// co_await NextFrame(), Seconds(t), Until(pred) or Run(child); it starts only when a RoutineSet starts it.
// Parameters of a routine are taken by value: the frame outlives the caller's arguments.
#pragma once

#include "core/Coroutine.h"

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace Core {

namespace detail {
struct Task;
}

struct NextFrameAwaiter;
struct SecondsAwaiter;
struct UntilAwaiter;
struct RunAwaiter;

template <typename A>
inline constexpr bool kIsRoutineAwaiter =
    std::is_same_v<A, NextFrameAwaiter> || std::is_same_v<A, SecondsAwaiter> ||
    std::is_same_v<A, UntilAwaiter> || std::is_same_v<A, RunAwaiter>;

class Routine {
public:
    struct promise_type {
        detail::Task* task = nullptr;
        // The routine that awaits this one through Run, if any.
        std::coroutine_handle<promise_type> parent;
        std::exception_ptr exception;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        // Always suspends: whoever resumed the routine sees it done and carries on with its parent, so
        // finishing never transfers control from inside the finishing frame.
        std::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }

        // Any other awaitable would suspend without telling the scheduler and never be resumed.
        template <typename A> std::remove_cvref_t<A> await_transform(A&& awaitable) {
            static_assert(kIsRoutineAwaiter<std::remove_cvref_t<A>>,
                          "a Routine waits only on NextFrame(), Seconds(t), Until(pred) or Run(child)");
            return std::remove_cvref_t<A>(std::forward<A>(awaitable));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(_handle); }
    bool Done() const { return !_handle || _handle.done(); }
    Handle Release() { return std::exchange(_handle, nullptr); }
    Handle Get() const { return _handle; }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    void Reset() {
        if (_handle) std::exchange(_handle, nullptr).destroy();
    }

    Handle _handle;
};

// Resumes on the next frame.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Resumes on the first frame at which the time has passed; never in the frame it started waiting.
struct SecondsAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Goes on at once if the predicate already holds, else resumes on the first frame at which it does.
struct UntilAwaiter {
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(Routine::Handle waiting);
    void await_resume() const noexcept {}
};

// Starts the child at once; it runs up to its first wait, and the parent goes on when the child ends.
// A child's exception reaches the parent at the co_await.
struct RunAwaiter {
    Routine child;
    bool await_ready() const noexcept { return child.Done(); }
    bool await_suspend(Routine::Handle parent);
    void await_resume() const;
};

inline NextFrameAwaiter NextFrame() {
    return {};
}
inline SecondsAwaiter Seconds(double seconds) {
    return SecondsAwaiter{seconds};
}
inline UntilAwaiter Until(std::function<bool()> predicate) {
    return UntilAwaiter{std::move(predicate)};
}
inline RunAwaiter Run(Routine child) {
    return RunAwaiter{std::move(child)};
}

} // namespace Core
