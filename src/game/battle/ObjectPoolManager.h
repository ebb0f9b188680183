// The process-wide pool manager: it holds nothing yet, the battle reuses its two units instead.
#pragma once

#include "core/Singleton.h"

namespace Varnel {

class ObjectPoolManager : public Core::Singleton<ObjectPoolManager> {
protected:
    ObjectPoolManager() = default;
};

} // namespace Varnel
