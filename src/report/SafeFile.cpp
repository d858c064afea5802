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
        const int descriptor =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

void writeInPlace(const QString& path, const QByteArray& bytes)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        fail(path, reasonOf(errno));
    const int error = writeAll(descriptor, bytes);
    ::close(descriptor);
    if (error != 0)
        fail(path, reasonOf(error));
}

// `existing` is the file being replaced, or null for a new one.
void replace(const QString& path, const QByteArray& target, const struct stat* existing,
             const QByteArray& bytes)
{
    QByteArray temporary;
    const int descriptor = createBeside(target, temporary);
    if (descriptor < 0)
        fail(path, creationReason(path, errno));
    int error = 0;
    if (existing && ::fchmod(descriptor, existing->st_mode & 0777) != 0)
        error = errno;
    if (error == 0)
        error = writeAll(descriptor, bytes);
    // Space a file system only allocates on the way to the disk fails here.
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        fail(path, QStringLiteral("no se pudo reemplazar el archivo existente"));
    }
    if (error != 0) {
        ::unlink(temporary.constData());
        fail(path, reasonOf(error));
    }
}

// The file a link leads to is the one replaced; the link stays a link.
QByteArray resolved(const QByteArray& path)
{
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
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return OutputKind::Missing;
    return kindOf(status);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        fail(path, QStringLiteral("no se indicó el nombre del archivo"));
    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};
    if (::stat(native.constData(), &existing) != 0) {
        replace(path, native, nullptr, bytes);
        return;
    }
    switch (kindOf(existing)) {
        case OutputKind::Regular:
            replace(path, resolved(native), &existing, bytes);
            return;
        case OutputKind::Stream:
            writeInPlace(path, bytes);
            return;
        case OutputKind::Folder:
            fail(path, QStringLiteral("es una carpeta"));
        default:
            fail(path, QStringLiteral("no es un archivo común y no se reemplaza"));
    }
}

}  // namespace report
