/*
 * Writes files through POSIX descriptors, with a temporary file and a rename for regular targets.
 * The AtomicFileWriter constructor sorts the path by kind and opens either the stream itself or a
 * new file beside the target; write() adds to that descriptor and commit() finishes it. An empty
 * m_temporary marks a stream and makes the syncing and renaming steps fall away. Failures after
 * opening go through abandon(), which cleans up before it raises, and the destructor does the same
 * cleaning for a writer that was not committed.
 */
#include "report/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/Exception.h"

namespace report {

namespace {

// Written through POSIX calls rather than QFile, whose errors keep no errno:
// a full disk has to be told apart from any other failed write.

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw rtl::EInOutError(QStringLiteral("No se pudo guardar el archivo \"%1\": %2.")
                               .arg(QDir::toNativeSeparators(path), reason));
}

QString reasonOf(int error)
{
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("no hay espacio suficiente en el disco");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("no hay permiso para escribir en esa carpeta");
        default:
            return QStringLiteral("falló la escritura en el disco");
    }
}

QString creationReason(const QString& path, int error)
{
    // The file is opened with O_CREAT, so ENOENT speaks of the folder and not of the file itself.
    if (error == ENOENT || error == ENOTDIR) {
        return QStringLiteral("la carpeta \"%1\" no existe")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    }
    return reasonOf(error);
}

// Answers 0, or the errno of the write that failed.
int writeAll(int descriptor, const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A write may take fewer bytes than asked: if 4096 of 10000 go out, the loop goes on with
        // the other 5904. One interrupted by a signal before writing anything is simply repeated.
        const ssize_t written = ::write(descriptor, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += written;
        left -= written;
    }
    return 0;
}

// A new file beside `target`, created with the permissions the umask gives
// a new file; answers its descriptor (and name), or -1 with errno set.
int createBeside(const QByteArray& target, QByteArray& name)
{
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL makes the call fail if the name is taken, so a file that is already there is
        // never opened; only that failure is worth another random name.
        const int descriptor =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// The file a link leads to is the one replaced; the link stays a link.
QByteArray resolved(const QByteArray& path)
{
    // realpath() allocates its result with malloc, hence the free() as deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : path;
}

OutputKind kindOf(const struct stat& status)
{
    if (S_ISREG(status.st_mode))
        return OutputKind::Regular;
    if (S_ISDIR(status.st_mode))
        return OutputKind::Folder;
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))
        return OutputKind::Stream;
    return OutputKind::Special;
}

}  // namespace

OutputKind outputKindOf(const QString& path)
{
    struct stat status {};
    // Any failure of stat counts as missing, including a folder that may not be searched; the real
    // reason shows up when the file is created.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return OutputKind::Missing;
    return kindOf(status);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : m_path(path)
{
    if (path.isEmpty())
        fail(path, QStringLiteral("no se indicó el nombre del archivo"));
    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};
    const bool exists = ::stat(native.constData(), &existing) == 0;
    switch (exists ? kindOf(existing) : OutputKind::Missing) {
        case OutputKind::Missing:
            m_target = native;
            break;
        case OutputKind::Regular:
            m_target = resolved(native);
            break;
        case OutputKind::Stream:
            // Neither O_CREAT nor O_TRUNC, as the device or FIFO exists already; O_NOCTTY keeps a
            // terminal opened here from becoming the controlling one of the process.
            m_descriptor = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (m_descriptor < 0)
                fail(path, reasonOf(errno));
            return;
        case OutputKind::Folder:
            fail(path, QStringLiteral("es una carpeta"));
        case OutputKind::Special:
            fail(path, QStringLiteral("no es un archivo común y no se reemplaza"));
    }
    // On failure this calls fail() and not abandon(): m_temporary then holds a name that was
    // tried, not a file made here, and must not be unlinked. Once the file exists, abandon() is
    // needed, because the destructor does not run for a constructor that throws.
    m_descriptor = createBeside(m_target, m_temporary);
    if (m_descriptor < 0)
        fail(path, creationReason(path, errno));
    // A replaced file keeps its permissions.
    if (exists && ::fchmod(m_descriptor, existing.st_mode & 0777) != 0)
        abandon(reasonOf(errno));
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard() noexcept
{
    // Both members are reset, so a second call, such as the destructor's after abandon(), does
    // nothing.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void AtomicFileWriter::abandon(const QString& reason)
{
    // The reason arrives already worded, since closing and unlinking here may change errno.
    discard();
    fail(m_path, reason);
}

void AtomicFileWriter::write(const QByteArray& bytes)
{
    Q_ASSERT(m_descriptor >= 0);
    if (const int error = writeAll(m_descriptor, bytes); error != 0)
        abandon(reasonOf(error));
}

// The order matters: the data is synced and closed before the rename, so that the name never leads
// to a file whose contents have yet to reach the disk.
void AtomicFileWriter::commit()
{
    Q_ASSERT(m_descriptor >= 0);
    // Space a file system only allocates on the way to the disk fails here.
    if (!m_temporary.isEmpty() && ::fsync(m_descriptor) != 0)
        abandon(reasonOf(errno));
    const int closed = ::close(m_descriptor);
    // Cleared before the result is looked at: the number is not to be closed again by discard(),
    // as another open file may have received it by then.
    m_descriptor = -1;
    if (closed != 0)
        abandon(reasonOf(errno));
    if (m_temporary.isEmpty())
        return;
    // Both names are in the same folder, which lets rename() swap the file in one step; other
    // processes see the old file or the new one.
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        abandon(QStringLiteral("no se pudo reemplazar el archivo existente"));
    // The temporary name is gone now, so the destructor has nothing to unlink.
    m_temporary.clear();
}

}  // namespace report
