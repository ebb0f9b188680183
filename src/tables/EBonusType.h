// The kinds of bonus item that drift across the battle field, as the set-bonus-item event sends them
// (and the backend reads them).
#pragma once

namespace Varnel::Web {

enum class EBonusType : int { None = 0, Gold = 1, Diamond = 2, Ticket = 3 };

} // namespace Varnel::Web
