// Time sources for the frame loop: the real monotonic clock, and a virtual clock that steps exactly
// one 60 Hz frame at a time so timelines in tests and replays are exact.
#pragma once

#include <chrono>
#include <cstdint>

namespace Core {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since the clock started.
    virtual double Now() const = 0;
};

class RealClock final : public IClock {
public:
    RealClock();
    double Now() const override;

private:
    std::chrono::steady_clock::time_point _start;
};

class VirtualClock final : public IClock {
public:
    static constexpr std::int64_t kFramesPerSecond = 60;

    // Time is derived from the frame count, never accumulated, so it cannot drift.
    double Now() const override {
        return static_cast<double>(_frames) / static_cast<double>(kFramesPerSecond);
    }
    void AdvanceFrame() { ++_frames; }
    void AdvanceFrames(std::int64_t count) { _frames += count; }
    std::int64_t Frames() const { return _frames; }

private:
    std::int64_t _frames = 0;
};

// Time set from outside: the loop's sum of (capped) frame times, which routines and tweens follow so that
// a stall or a spell in the background does not end every pending wait at once; tests stage stalls with it.
class ManualClock final : public IClock {
public:
    double Now() const override { return _now; }
    void Set(double now) { _now = now; }

private:
    double _now = 0.0;
};

} // namespace Core
