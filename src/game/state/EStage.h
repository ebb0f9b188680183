// A stage's index within its difficulty mode; the stage table's `stage` column holds these values.
#pragma once

namespace Varnel {

enum class EStage : int { Stage1 = 0, Stage2 = 1, Stage3 = 2, Stage4 = 3, Stage5 = 4 };

} // namespace Varnel
