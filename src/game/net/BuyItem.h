// "addItem": grant an item by its table key. No screen sends it; operators use it for testing.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class BuyItem : public NetworkBase {
public:
    // itemidx is an item-table key. The granted item ("SUCCESS", with that key) is put into the owned items,
    // replacing one held under its id, and "GOODS" applied; `complete` is never invoked.
    static void SendPacket(int itemidx, int count, std::function<void()> complete);
};

} // namespace Varnel::Web
