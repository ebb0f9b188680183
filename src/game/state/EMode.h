// The difficulty of a stage battle; also the stored preference "mode" (1 to 3).
#pragma once

namespace Varnel {

enum class EMode : int { None = 0, Easy = 1, Normal = 2, Hard = 3 };

} // namespace Varnel
