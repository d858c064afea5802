#pragma once

#include <array>
#include <cstdint>

struct sqlite3_vfs;

namespace morvat::testing {

// A SQLite VFS that wraps the process's default one and makes one chosen
// operation fail with an I/O error. Installed as the default VFS, it is what
// every SQLite connection of the process opens its files through, the Qt
// driver's too (it uses the same system library).
//
// Operations are counted per kind from the moment arm() is called; the
// N-th one of the armed kind fails (once), every other one is passed on.
class FaultVfs {
public:
    // Lock is a lock of a database file; ShmLock and ShmMap are the shared
    // memory of a write-ahead log, which a WAL database locks instead.
    enum class Kind { Read, Write, Sync, Truncate, Lock, ShmLock, ShmMap };
    static constexpr int kKinds = 7;
    // Every kind, in the order the fault tests try them.
    static constexpr std::array<Kind, kKinds> kAllKinds{
        Kind::Write,   Kind::Sync,   Kind::Truncate, Kind::Lock,
        Kind::ShmLock, Kind::ShmMap, Kind::Read,
    };

    // Registers the VFS as the default once per process and returns it.
    static FaultVfs& install();

    // The N-th operation of `kind` from now on fails; counting starts again.
    void arm(Kind kind, std::int64_t n);
    // No more failures; counting goes on.
    void disarm();
    // Whether the armed failure has been returned since arm().
    bool fired() const { return m_fired; }
    // Operations of `kind` seen since the last arm() (or install).
    std::int64_t count(Kind kind) const { return m_counts[static_cast<int>(kind)]; }

    // Whether this VFS is SQLite's default one now.
    bool isDefault() const;

    // Called by the wrapped files: false when this operation is to fail.
    bool pass(Kind kind);

    sqlite3_vfs* real() const { return m_real; }

    static const char* name(Kind kind);

private:
    FaultVfs() = default;

    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs* m_vfs = nullptr;
    std::array<std::int64_t, kKinds> m_counts{};
    bool m_armed = false;
    Kind m_kind = Kind::Read;
    std::int64_t m_target = 0;
    bool m_fired = false;
};

// Arms `vfs` for the scope's life.
class ArmedFault {
public:
    ArmedFault(FaultVfs& vfs, FaultVfs::Kind kind, std::int64_t n) : m_vfs(vfs)
    {
        m_vfs.arm(kind, n);
    }
    ~ArmedFault() { m_vfs.disarm(); }
    ArmedFault(const ArmedFault&) = delete;
    ArmedFault& operator=(const ArmedFault&) = delete;

private:
    FaultVfs& m_vfs;
};

}  // namespace morvat::testing
