// "gachaitem": draw a random item for diamonds.
#pragma once

#include "game/net/NetworkBase.h"
#include "tables/ItemTable.h"

#include <functional>
#include <memory>

namespace Varnel::Web {

class GachaItem : public NetworkBase {
public:
    using Complete = std::function<void(const std::shared_ptr<ItemTable::Data>& item)>;

    // The drawn item ("SUCCESS", its table key from its own "itemkey") is marked new and owned, "GOODS"
    // applied, and `complete` receives the very record the owned items now hold.
    static void SendPacket(Complete complete);
};

} // namespace Varnel::Web
