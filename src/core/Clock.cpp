// The real clock, measured from its construction.
#include "core/Clock.h"

namespace Core {

RealClock::RealClock() : _start(std::chrono::steady_clock::now()) {}

double RealClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

} // namespace Core
