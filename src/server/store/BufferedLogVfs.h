// A SQLite VFS over the system's own that gathers a transaction's writes to the write-ahead log and
// hands them to the file in one call, once the transaction's commit frame is written. SQLite writes
// every frame as two calls (its header, then its page), so a batch of a few hundred frames otherwise
// costs hundreds of system calls on the one thread that writes.
#pragma once

namespace GameServer {

// Registers the VFS on first use (not as the default) and returns its name for sqlite3_open_v2.
const char* BufferedLogVfs();

} // namespace GameServer
