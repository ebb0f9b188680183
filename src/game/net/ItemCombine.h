// "itemcombine": two matching owned items become one stronger item.
#pragma once

#include "game/net/NetworkBase.h"

#include <cstdint>
#include <functional>

namespace Varnel::Web {

class ItemCombine : public NetworkBase {
public:
    // invenkey1 is the dragged item, invenkey2 the item it was dropped on. The combined item ("SUCCESS")
    // keeps the first item's table row and replaces the source whose id it carries; the other source is
    // removed. "undefined" keeps both sources and still applies "GOODS", without the completion.
    static void SendPacket(std::int64_t invenkey1, std::int64_t invenkey2, std::function<void()> complete);
};

} // namespace Varnel::Web
