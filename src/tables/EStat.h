// The hero's two upgradable stats, as the stat-upgrade and buff events send them (and the backend
// reads them).
#pragma once

namespace Varnel {

enum class EStat : int { ATK = 0, HP = 1 };

} // namespace Varnel
