// "sell_item": discard an owned item.
#pragma once

#include "game/net/NetworkBase.h"

#include <cstdint>
#include <functional>

namespace Varnel::Web {

class SellItem : public NetworkBase {
public:
    // On success the item leaves the owned items; nothing else changes, not even an equipped id. The
    // reply carries no goods, and `complete` is never invoked: the item popup closes itself on sending.
    static void SendPacket(std::int64_t invenid, std::function<void()> complete);
};

} // namespace Varnel::Web
