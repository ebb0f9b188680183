// The event frame's JSON node type, declared only: headers that pass nodes by reference include this,
// and the files that read them include VarnelJSON.h, so nlohmann/json.hpp stays out of most of the game.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Varnel::Web {

// Objects keep their members in document order, so "in order" means what the backend wrote.
using JSONNode = nlohmann::ordered_json;

} // namespace Varnel::Web
