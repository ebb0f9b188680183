// The buffered-log VFS. Readers, the checkpointer and crash recovery look at a frame only once its
// transaction's commit is published in the shared index, which SQLite does after the commit frame's
// write returns; that write hands the whole buffer to the file and reports any failure, so a commit is
// never published over frames still in memory. Writes over earlier frames (SQLite rewrites a few when a
// transaction spilled its cache) go straight through, and every other use of the file (reads, syncs,
// size, truncation, closing) first writes out what is gathered.
#include "server/store/BufferedLogVfs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <vector>

namespace GameServer {

namespace {

constexpr int kFrameHeader = 24;
constexpr std::size_t kGatherLimit = std::size_t{4} << 20;
// The system's VFS writes less than 128 KB in one call (it masks larger amounts), so a buffer goes out
// in pieces of this size.
constexpr std::size_t kWriteLimit = 124 * 1024;

sqlite3_vfs* Inner(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

struct File {
    sqlite3_file base;       // what SQLite holds: our methods
    bool log = false;        // the write-ahead log; other files pass straight through
    bool commitNext = false; // the commit frame's header is gathered; its page comes next
    std::vector<unsigned char> gathered;
    sqlite3_int64 gatheredAt = 0; // the file offset of gathered[0]
    sqlite3_int64 end = 0;        // the end of everything written since the log last started

    sqlite3_file* Real() {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + RealOffset());
    }
    static constexpr std::size_t RealOffset() { return (sizeof(File) + 15) / 16 * 16; }

    int Flush() {
        int rc = SQLITE_OK;
        for (std::size_t done = 0; done < gathered.size() && rc == SQLITE_OK; done += kWriteLimit) {
            const std::size_t amount = std::min(kWriteLimit, gathered.size() - done);
            rc = Real()->pMethods->xWrite(Real(), gathered.data() + done, static_cast<int>(amount),
                                          gatheredAt + static_cast<sqlite3_int64>(done));
        }
        gathered.clear();
        return rc;
    }
};

File* Of(sqlite3_file* file) {
    return reinterpret_cast<File*>(file);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File& f = *Of(file);
    if (!f.log) return f.Real()->pMethods->xWrite(f.Real(), data, amount, offset);
    if (offset == 0) f.end = 0; // a new log starts with its header
    const sqlite3_int64 gatheredEnd = f.gatheredAt + static_cast<sqlite3_int64>(f.gathered.size());
    if (offset < f.end || static_cast<std::size_t>(amount) > kGatherLimit) {
        // Over a frame already written, or too big to gather: in order, straight to the file.
        int rc = f.Flush();
        if (rc == SQLITE_OK) rc = f.Real()->pMethods->xWrite(f.Real(), data, amount, offset);
        if (offset + amount > f.end) f.end = offset + amount;
        return rc;
    }
    if (!f.gathered.empty() &&
        (offset != gatheredEnd || f.gathered.size() + static_cast<std::size_t>(amount) > kGatherLimit)) {
        if (const int rc = f.Flush(); rc != SQLITE_OK) return rc;
    }
    if (f.gathered.empty()) f.gatheredAt = offset;
    const auto* bytes = static_cast<const unsigned char*>(data);
    f.gathered.insert(f.gathered.end(), bytes, bytes + amount);
    f.end = offset + amount;
    if (amount == kFrameHeader) {
        // Bytes 4-7 of a frame's header: the database's size after a commit, zero in other frames.
        f.commitNext = bytes[4] != 0 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0;
        return SQLITE_OK;
    }
    if (f.commitNext) {
        f.commitNext = false;
        return f.Flush();
    }
    return SQLITE_OK;
}

int Close(sqlite3_file* file) {
    File& f = *Of(file);
    const int flushed = f.Flush();
    const int rc = f.Real()->pMethods->xClose(f.Real());
    f.~File();
    return flushed != SQLITE_OK ? flushed : rc;
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    File& f = *Of(file);
    if (const int rc = f.Flush(); rc != SQLITE_OK) return rc;
    return f.Real()->pMethods->xRead(f.Real(), data, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    File& f = *Of(file);
    if (const int rc = f.Flush(); rc != SQLITE_OK) return rc;
    if (f.end > size) f.end = size;
    return f.Real()->pMethods->xTruncate(f.Real(), size);
}

int Sync(sqlite3_file* file, int flags) {
    File& f = *Of(file);
    if (const int rc = f.Flush(); rc != SQLITE_OK) return rc;
    return f.Real()->pMethods->xSync(f.Real(), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    File& f = *Of(file);
    if (const int rc = f.Flush(); rc != SQLITE_OK) return rc;
    return f.Real()->pMethods->xFileSize(f.Real(), size);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
    File& f = *Of(file);
    if (const int rc = f.Flush(); rc != SQLITE_OK) return rc;
    return f.Real()->pMethods->xFileControl(f.Real(), op, arg);
}

int Lock(sqlite3_file* file, int level) {
    return Of(file)->Real()->pMethods->xLock(Of(file)->Real(), level);
}
int Unlock(sqlite3_file* file, int level) {
    return Of(file)->Real()->pMethods->xUnlock(Of(file)->Real(), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Of(file)->Real()->pMethods->xCheckReservedLock(Of(file)->Real(), out);
}
int SectorSize(sqlite3_file* file) {
    return Of(file)->Real()->pMethods->xSectorSize(Of(file)->Real());
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Of(file)->Real()->pMethods->xDeviceCharacteristics(Of(file)->Real());
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Of(file)->Real()->pMethods->xShmMap(Of(file)->Real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Of(file)->Real()->pMethods->xShmLock(Of(file)->Real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Of(file)->Real()->pMethods->xShmBarrier(Of(file)->Real());
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Of(file)->Real()->pMethods->xShmUnmap(Of(file)->Real(), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Of(file)->Real()->pMethods->xFetch(Of(file)->Real(), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Of(file)->Real()->pMethods->xUnfetch(Of(file)->Real(), offset, page);
}

const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = new (file) File();
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    if (f->log) f->gathered.reserve(std::size_t{1} << 20);
    const int rc = Inner(vfs)->xOpen(Inner(vfs), name, f->Real(), flags, outFlags);
    // The system's files all have version-3 methods; anything less could not map the shared index.
    if (rc != SQLITE_OK || !f->Real()->pMethods || f->Real()->pMethods->iVersion < 3) {
        if (rc == SQLITE_OK && f->Real()->pMethods) f->Real()->pMethods->xClose(f->Real());
        f->~File();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Inner(vfs)->xDelete(Inner(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Inner(vfs)->xAccess(Inner(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Inner(vfs)->xFullPathname(Inner(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Inner(vfs)->xDlOpen(Inner(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Inner(vfs)->xDlError(Inner(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Inner(vfs)->xDlSym(Inner(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
    Inner(vfs)->xDlClose(Inner(vfs), handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Inner(vfs)->xRandomness(Inner(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return Inner(vfs)->xSleep(Inner(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Inner(vfs)->xCurrentTime(Inner(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Inner(vfs)->xGetLastError(Inner(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Inner(vfs)->xCurrentTimeInt64(Inner(vfs), out);
}

sqlite3_vfs* Register() {
    sqlite3_vfs* inner = sqlite3_vfs_find(nullptr);
    if (!inner || inner->iVersion < 2) return nullptr;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(File::RealOffset()) + inner->szOsFile;
    vfs.mxPathname = inner->mxPathname;
    vfs.zName = "fb-buffered-log";
    vfs.pAppData = inner;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return &vfs;
}

} // namespace

const char* BufferedLogVfs() {
    static sqlite3_vfs* vfs = Register();
    return vfs ? vfs->zName : nullptr;
}

} // namespace GameServer
