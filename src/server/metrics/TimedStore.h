// A store that times every call of the store it wraps into a metrics histogram by operation.
#pragma once

#include "server/metrics/Metrics.h"
#include "server/store/IStore.h"

#include <memory>

namespace GameServer::Metrics {

std::unique_ptr<IStore> TimeStore(std::unique_ptr<IStore> inner, Registry& registry);

} // namespace GameServer::Metrics
