// Item-table keys that the game and the backend name: the hero and the three currencies.
#pragma once

namespace Varnel {

inline constexpr int kHeroItemKey = 11;
inline constexpr int kGoldItemKey = 26;
inline constexpr int kDiamondItemKey = 27;
inline constexpr int kTicketItemKey = 33;

} // namespace Varnel
