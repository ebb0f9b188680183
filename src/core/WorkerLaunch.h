// How work that would stall a frame is started with std::async: on its own thread, or in the browser
// build, which has no threads, deferred until its result is first asked for.
#pragma once

#include <future>

namespace Core {

#ifdef __EMSCRIPTEN__
inline constexpr std::launch kWorkerLaunch = std::launch::deferred;
#else
inline constexpr std::launch kWorkerLaunch = std::launch::async;
#endif

} // namespace Core
