/*
 * Puts a layer between SQLite and the platform's own VFS that can make one chosen file operation
 * fail. Once install() has registered it as the default, files opened through it get a wrapper
 * whose methods forward to the real file. Reads, writes, truncates, syncs, locks and the mapping
 * and locking of shared memory first ask pass(), which counts them by kind and refuses the one
 * that arm() selected; the caller then returns the matching I/O error without touching the real
 * file. Other operations are forwarded uncounted. install() has to come before the connections
 * that are to be tested are opened.
 */
#include "FaultVfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace morvat::testing {

namespace {

constexpr const char* kVfsName = "morvat-fault";

// SQLite hands the file methods nothing but the file, so they reach the counters through this
// pointer. install() sets it before registering the VFS, hence before a wrapped file can exist.
FaultVfs* gVfs = nullptr;

// The file as SQLite sees it, with the real file's storage behind it.
struct FaultFile {
    // Has to stay the first member: SQLite holds a sqlite3_file pointer, which is cast to
    // FaultFile and back.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file)->real;
}

// SQLite owns the storage of both handles, so nothing is freed here. Closing isn't counted and
// can't be made to fail.
int fileClose(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    file->pMethods = nullptr;
    return rc;
}

// An injected failure leaves the buffer as it was. Results of the real read, a short read among
// them, are passed on unchanged.
int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    if (!gVfs->pass(FaultVfs::Kind::Read))
        return SQLITE_IOERR_READ;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

// The failed write is refused whole: no part of the buffer reaches the file.
int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (!gVfs->pass(FaultVfs::Kind::Write))
        return SQLITE_IOERR_WRITE;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (!gVfs->pass(FaultVfs::Kind::Truncate))
        return SQLITE_IOERR_TRUNCATE;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}

// Only the sync is skipped; writes made before it have already been handed to the real file.
int fileSync(sqlite3_file* file, int flags)
{
    if (!gVfs->pass(FaultVfs::Kind::Sync))
        return SQLITE_IOERR_FSYNC;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xSync(real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}

// The real lock is not requested, so the level held stays as it was. The answer is an I/O error
// and not SQLITE_BUSY, so the busy handler doesn't turn it into a retry.
int fileLock(sqlite3_file* file, int level)
{
    if (!gVfs->pass(FaultVfs::Kind::Lock))
        return SQLITE_IOERR_LOCK;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xLock(real, level);
}

int fileUnlock(sqlite3_file* file, int level)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}

int fileCheckReservedLock(sqlite3_file* file, int* out)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}

int fileSectorSize(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xSectorSize(real);
}

int fileDeviceCharacteristics(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    if (!gVfs->pass(FaultVfs::Kind::ShmMap))
        return SQLITE_IOERR_SHMMAP;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

// The flag is tested before pass(), so releases are not counted: the third ShmLock is the third
// attempt to acquire.
int fileShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    // An unlock cannot fail: SQLite does not look at its answer.
    if ((flags & SQLITE_SHM_LOCK) && !gVfs->pass(FaultVfs::Kind::ShmLock))
        return SQLITE_IOERR_SHMLOCK;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void fileShmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int fileShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

// Pages served from a memory map come through here and not through fileRead, so they don't count
// as reads.
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, page);
}

// The methods of a wrapped file, at the version of the real file's methods
// (a version-1 file has no shared memory, which keeps SQLite off WAL).
sqlite3_io_methods methodsFor(int version)
{
    // Zeroed first, so slots beyond the given version stay null. SQLite consults iVersion before
    // using them.
    sqlite3_io_methods methods{};
    methods.iVersion = version;
    methods.xClose = fileClose;
    methods.xRead = fileRead;
    methods.xWrite = fileWrite;
    methods.xTruncate = fileTruncate;
    methods.xSync = fileSync;
    methods.xFileSize = fileSize;
    methods.xLock = fileLock;
    methods.xUnlock = fileUnlock;
    methods.xCheckReservedLock = fileCheckReservedLock;
    methods.xFileControl = fileControl;
    methods.xSectorSize = fileSectorSize;
    methods.xDeviceCharacteristics = fileDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = fileShmMap;
        methods.xShmLock = fileShmLock;
        methods.xShmBarrier = fileShmBarrier;
        methods.xShmUnmap = fileShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = fileFetch;
        methods.xUnfetch = fileUnfetch;
    }
    return methods;
}

const sqlite3_io_methods* wrappedMethods(int version)
{
    // Open files keep a pointer to their table, so the tables are static and shared. A real
    // version above 3 is presented as 3, since the wrapper has no methods beyond that.
    static const sqlite3_io_methods v1 = methodsFor(1);
    static const sqlite3_io_methods v2 = methodsFor(2);
    static const sqlite3_io_methods v3 = methodsFor(3);
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

sqlite3_vfs* realVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* wrapped = reinterpret_cast<FaultFile*>(file);
    // SQLite allocates szOsFile bytes per file; the real handle uses the part right after the
    // wrapper.
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    wrapped->real->pMethods = nullptr;
    sqlite3_vfs* real = realVfs(vfs);
    const int rc = real->xOpen(real, name, wrapped->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the real
    // handle's state gets it closed exactly when it needs to be.
    file->pMethods =
        wrapped->real->pMethods ? wrappedMethods(wrapped->real->pMethods->iVersion) : nullptr;
    return rc;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    // The real VFS is passed as the first argument in place of the wrapper, because its methods
    // expect their own structure and pAppData.
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
}

int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}

void* vfsDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
}

void vfsDlError(sqlite3_vfs* vfs, int size, char* out)
{
    realVfs(vfs)->xDlError(realVfs(vfs), size, out);
}

void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}

void vfsDlClose(sqlite3_vfs* vfs, void* handle)
{
    realVfs(vfs)->xDlClose(realVfs(vfs), handle);
}

int vfsRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}

int vfsSleep(sqlite3_vfs* vfs, int microseconds)
{
    return realVfs(vfs)->xSleep(realVfs(vfs), microseconds);
}

int vfsCurrentTime(sqlite3_vfs* vfs, double* out)
{
    return realVfs(vfs)->xCurrentTime(realVfs(vfs), out);
}

int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* real = realVfs(vfs);
    // The method is optional in a VFS, so a null pointer is answered with 0.
    return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), out);
}

}  // namespace

FaultVfs& FaultVfs::install()
{
    // The static initializer runs once, however often install() is called. Neither object is
    // freed, because SQLite keeps the pointer to the registered VFS.
    static FaultVfs* installed = [] {
        auto* made = new FaultVfs;
        sqlite3_initialize();
        // Has to be looked up before the registration below; afterwards the default would be this
        // wrapper, and each call would forward to itself. sqlite3_initialize() makes sure the
        // platform's VFS is registered by then.
        made->m_real = sqlite3_vfs_find(nullptr);
        auto* vfs = new sqlite3_vfs{};
        // Version 2 keeps the interface small: no system-call overrides,
        // which a wrapper could not pass on faithfully anyway.
        vfs->iVersion = 2;
        // Room for both handles in one allocation: a wrapper of 16 bytes and a real handle of 120
        // would ask for 136.
        vfs->szOsFile = static_cast<int>(sizeof(FaultFile)) + made->m_real->szOsFile;
        vfs->mxPathname = made->m_real->mxPathname;
        vfs->zName = kVfsName;
        vfs->pAppData = made->m_real;
        vfs->xOpen = vfsOpen;
        vfs->xDelete = vfsDelete;
        vfs->xAccess = vfsAccess;
        vfs->xFullPathname = vfsFullPathname;
        vfs->xDlOpen = vfsDlOpen;
        vfs->xDlError = vfsDlError;
        vfs->xDlSym = vfsDlSym;
        vfs->xDlClose = vfsDlClose;
        vfs->xRandomness = vfsRandomness;
        vfs->xSleep = vfsSleep;
        vfs->xCurrentTime = vfsCurrentTime;
        vfs->xGetLastError = vfsGetLastError;
        vfs->xCurrentTimeInt64 = vfsCurrentTimeInt64;
        made->m_vfs = vfs;
        gVfs = made;
        // The 1 makes it the default, so databases opened without naming a VFS use it. Going on
        // after a failure would run tests in which no fault can occur.
        if (sqlite3_vfs_register(vfs, 1) != SQLITE_OK)
            std::abort();
        return made;
    }();
    return *installed;
}

// Counting restarts at zero: after arm(Kind::Write, 3) two writes pass and the third fails. A
// target of 0 or less never matches, as the first operation is number 1.
void FaultVfs::arm(Kind kind, std::int64_t n)
{
    m_counts.fill(0);
    m_kind = kind;
    m_target = n;
    m_armed = true;
    m_fired = false;
}

// The counts and m_fired are kept, so they still describe the run just ended.
void FaultVfs::disarm()
{
    m_armed = false;
}

bool FaultVfs::isDefault() const
{
    return sqlite3_vfs_find(nullptr) == m_vfs;
}

// Operations are counted whether or not a fault is armed, each kind on its own. The comparison is
// for equality, so the fault strikes once and a retry of the same operation goes through.
bool FaultVfs::pass(Kind kind)
{
    const std::int64_t seen = ++m_counts[static_cast<int>(kind)];
    if (m_armed && kind == m_kind && seen == m_target) {
        m_fired = true;
        return false;
    }
    return true;
}

const char* FaultVfs::name(Kind kind)
{
    switch (kind) {
        case Kind::Read:
            return "read";
        case Kind::Write:
            return "write";
        case Kind::Sync:
            return "sync";
        case Kind::Truncate:
            return "truncate";
        case Kind::Lock:
            return "lock";
        case Kind::ShmLock:
            return "shmlock";
        case Kind::ShmMap:
            return "shmmap";
    }
    return "?";
}

}  // namespace morvat::testing
