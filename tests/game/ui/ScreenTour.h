// A walk through every tab and popup of the main scene in the whole game, from a new player's tutorial
// through a stage battle and its result: at each screen `visit` is called with the screen's name once
// it has settled.
#pragma once

#include "WholeGame.h"

#include <functional>
#include <string>

namespace Varnel::Testing {

using ScreenVisit = std::function<void(const std::string& name)>;

// False, with `game.error` saying where, when a step could not be taken.
bool TourMainScreens(WholeGame& game, const ScreenVisit& visit);

} // namespace Varnel::Testing
