// "getgoldfromdiamond": the shop's exchange of diamonds for gold.
#pragma once

#include "game/net/NetworkBase.h"

#include <functional>

namespace Varnel::Web {

class GetGoldFromDiamond : public NetworkBase {
public:
    // shopkey is the shop row's key. On success "GOODS", then `complete`.
    static void SendPacket(int shopkey, std::function<void()> complete);
};

} // namespace Varnel::Web
