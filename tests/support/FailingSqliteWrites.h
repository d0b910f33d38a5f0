#pragma once

// Fault injection in SQLite's manner: a VFS, registered as the default, that passes everything on to
// the one it replaces but can make writes to chosen files fail. Counting writes (xWrite calls) to
// the database file and its WAL, a test fails the Nth of them, either once (a transient error) or
// from then on (a full disk), for every N of a scenario, until a run of the scenario no longer
// reaches N. A failed write puts nothing in the file, so an operation whose write failed changed
// nothing on disk. Syncs of the watched files are skipped: they only matter when the power fails,
// and they would make a run over every N slow.

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace tavrine::testing {

class FailingSqliteWrites {
public:
    // Registers the VFS as the default once; connections opened afterwards go through it.
    static void install() {
        static std::once_flag once;
        std::call_once(once, [] {
            State& s = state();
            s.real = sqlite3_vfs_find(nullptr);
            s.vfs = *s.real;
            s.vfs.zName = "tavrine-failing-writes";
            s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
            s.vfs.pAppData = nullptr;
            s.vfs.pNext = nullptr;
            s.vfs.xOpen = open;
            s.vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
                return state().real->xDelete(state().real, name, syncDir);
            };
            s.vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
                return state().real->xAccess(state().real, name, flags, out);
            };
            s.vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
                return state().real->xFullPathname(state().real, name, size, out);
            };
            s.vfs.xDlOpen = [](sqlite3_vfs*, const char* name) {
                return state().real->xDlOpen(state().real, name);
            };
            s.vfs.xDlError = [](sqlite3_vfs*, int size, char* out) {
                state().real->xDlError(state().real, size, out);
            };
            s.vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
                return state().real->xDlSym(state().real, handle, symbol);
            };
            s.vfs.xDlClose = [](sqlite3_vfs*, void* handle) { state().real->xDlClose(state().real, handle); };
            s.vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
                return state().real->xRandomness(state().real, size, out);
            };
            s.vfs.xSleep = [](sqlite3_vfs*, int microseconds) {
                return state().real->xSleep(state().real, microseconds);
            };
            s.vfs.xCurrentTime = [](sqlite3_vfs*, double* out) {
                return state().real->xCurrentTime(state().real, out);
            };
            s.vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
                return state().real->xGetLastError(state().real, size, out);
            };
            s.vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
                return state().real->xCurrentTimeInt64(state().real, out);
            };
            s.vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
                return state().real->xSetSystemCall(state().real, name, call);
            };
            s.vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) {
                return state().real->xGetSystemCall(state().real, name);
            };
            s.vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) {
                return state().real->xNextSystemCall(state().real, name);
            };
            sqlite3_vfs_register(&s.vfs, 1);
        });
    }

    // From now on, counts the writes to files whose path contains `fileNamePart` and fails the
    // `failAt`th (1-based) and, when `persistent`, every one after it.
    static void arm(const std::string& fileNamePart, int failAt, bool persistent) {
        State& s = state();
        const std::lock_guard lock(s.mutex);
        s.fileNamePart = fileNamePart;
        s.failAt = failAt;
        s.persistent = persistent;
        s.writes = 0;
        s.failures = 0;
    }
    // Stops failing and counting.
    static void disarm() {
        State& s = state();
        const std::lock_guard lock(s.mutex);
        s.failAt = 0;
    }
    // Writes counted since arm(), and how many of them failed.
    static int writes() {
        const std::lock_guard lock(state().mutex);
        return state().writes;
    }
    static int failures() {
        const std::lock_guard lock(state().mutex);
        return state().failures;
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool watched;
    };
    struct State {
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
        std::mutex mutex;
        std::string fileNamePart;
        int failAt = 0;
        bool persistent = false;
        int writes = 0;
        int failures = 0;
    };
    static State& state() {
        static State instance;
        return instance;
    }

    static bool shouldFail(const File* file) {
        if (!file->watched)
            return false;
        State& s = state();
        const std::lock_guard lock(s.mutex);
        if (s.failAt <= 0)
            return false;
        ++s.writes;
        const bool fail = s.writes == s.failAt || (s.persistent && s.writes > s.failAt);
        if (fail)
            ++s.failures;
        return fail;
    }

    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static const sqlite3_io_methods* methods() {
        static const sqlite3_io_methods instance = [] {
            sqlite3_io_methods m{};
            m.iVersion = 3;
            m.xClose = [](sqlite3_file* f) {
                const int rc = real(f)->pMethods->xClose(real(f));
                f->pMethods = nullptr;
                return rc;
            };
            m.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
                return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
            };
            m.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
                if (shouldFail(reinterpret_cast<File*>(f)))
                    return SQLITE_IOERR_WRITE;
                return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
            };
            m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return real(f)->pMethods->xTruncate(real(f), size);
            };
            m.xSync = [](sqlite3_file* f, int flags) {
                if (reinterpret_cast<File*>(f)->watched)
                    return SQLITE_OK;
                return real(f)->pMethods->xSync(real(f), flags);
            };
            m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return real(f)->pMethods->xFileSize(real(f), size);
            };
            m.xLock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); };
            m.xUnlock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
            m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            m.xFileControl = [](sqlite3_file* f, int op, void* argument) {
                return real(f)->pMethods->xFileControl(real(f), op, argument);
            };
            m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
                return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
            };
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
                return real(f)->pMethods->xFetch(real(f), offset, amount, out);
            };
            m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
                return real(f)->pMethods->xUnfetch(real(f), offset, page);
            };
            return m;
        }();
        return &instance;
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        State& s = state();
        File* shim = reinterpret_cast<File*>(file);
        shim->base.pMethods = nullptr;
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        {
            const std::lock_guard lock(s.mutex);
            shim->watched = name && !s.fileNamePart.empty() && std::strstr(name, s.fileNamePart.c_str());
        }
        const int rc = s.real->xOpen(s.real, name, shim->real, flags, outFlags);
        // SQLite closes a file whose methods are set, also after a failed open.
        if (shim->real->pMethods)
            shim->base.pMethods = methods();
        return rc;
    }
};

} // namespace tavrine::testing
