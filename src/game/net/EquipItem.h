// "equipitems": wear an owned item in its slot.
#pragma once

#include "game/net/NetworkBase.h"
#include "tables/EquipTable.h"

#include <cstdint>
#include <functional>

namespace Varnel::Web {

class EquipItem : public NetworkBase {
public:
    // type is the item's equipment type, invenid its inventory id. On success the player record's
    // `armor` (any type but Weapon) or `weapon` becomes invenid; the reply's script data is not read.
    static void SendPacket(EquipTable::EEquipType type, std::int64_t invenid, std::function<void()> complete);
};

} // namespace Varnel::Web
