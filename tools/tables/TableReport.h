// The checker behind floorbreaker-tables, apart from its command line so tests can run it on a folder.
#pragma once

#include <cstdio>
#include <filesystem>

namespace Varnel::Tools {

constexpr int kExitTablesOk = 0;
constexpr int kExitTablesFailed = 1;

// Loads each of the six tables from `root` on its own and prints one line per table to `out` (rows and
// keys, "missing", "empty" or the load error), then the consistency problems. A table whose file is
// missing or fails to load fails the check; with `strict` a consistency problem does too.
int ReportTables(const std::filesystem::path& root, bool strict, std::FILE* out, std::FILE* err);

} // namespace Varnel::Tools
