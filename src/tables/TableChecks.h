// Cross-table consistency of a loaded TableSet: the things every reader assumes (fixed keys present, every
// key that one table names present in the other, ten floors per stage in floor order).
#pragma once

#include "tables/TableManager.h"

#include <string>
#include <vector>

namespace Varnel {

inline constexpr int kStageCount = 5;
inline constexpr int kFloorsPerStage = 10;

// One line per problem; empty when the set is consistent.
std::vector<std::string> CheckTableSet(const TableSet& tables);

} // namespace Varnel
