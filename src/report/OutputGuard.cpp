/*
 * Compares files by device and inode, so that different spellings of one path are caught before
 * writing. checkOutputs first collects the identities of the files to keep, then takes the
 * requested outputs in turn: writableIdentity rejects a missing folder, a folder or a special
 * file, and what passes, unless it is a stream, is compared with the kept files and the outputs
 * accepted before it. The first conflict throws through refuse.
 */
#include "report/OutputGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

#include "report/SafeFile.h"
#include "rtl/Exception.h"

namespace report {

namespace {

// A file by what the kernel reaches, not by how it is spelt. A file not
// there yet is its folder's identity plus its name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    QString name;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link and its target compare equal, as do two hard links to
    // one file.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return FileIdentity{status.st_dev, status.st_ino, {}};
    const QFileInfo file(path);
    if (::stat(QFile::encodeName(file.absolutePath()).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, file.fileName()};
}

[[noreturn]] void refuse(const PlannedOutput& output, const QString& what)
{
    throw rtl::EInOutError(QStringLiteral("%1 %2 %3.")
                               .arg(output.option, QDir::toNativeSeparators(output.path), what));
}

// The output's identity, after refusing what cannot be written at all.
FileIdentity writableIdentity(const PlannedOutput& output)
{
    const std::optional<FileIdentity> identity = identityOf(output.path);
    if (!identity)
        refuse(output, QStringLiteral("está en una carpeta que no existe"));
    // refuse does not return, so these cases do not fall through into the next.
    switch (outputKindOf(output.path)) {
        case OutputKind::Folder:
            refuse(output, QStringLiteral("es una carpeta, no un archivo"));
        case OutputKind::Special:
            refuse(output, QStringLiteral("no es un archivo común y no se reemplaza"));
        default:
            return *identity;
    }
}

}  // namespace

void checkOutputs(const QList<PlannedOutput>& outputs, const QStringList& kept)
{
    QList<FileIdentity> keptFiles;
    for (const QString& path : kept) {
        // A kept path whose folder cannot be reached has no identity and is left out; one merely
        // absent still counts, by folder and name.
        if (const std::optional<FileIdentity> identity = identityOf(path))
            keptFiles << *identity;
    }
    // The pointers refer into outputs, which outlives this list; they let the message name the
    // earlier option.
    QList<std::pair<FileIdentity, const PlannedOutput*>> written;
    for (const PlannedOutput& output : outputs) {
        if (output.path.isEmpty())
            continue;
        const FileIdentity identity = writableIdentity(output);
        // Two outputs into one stream follow each other there, nothing is replaced.
        if (outputKindOf(output.path) == OutputKind::Stream)
            continue;
        if (keptFiles.contains(identity)) {
            refuse(output, QStringLiteral("es un archivo de la base de datos de la sesión y no se "
                                          "escribe sobre él"));
        }
        // With no a.pdf there yet, "a.pdf" and "./a.pdf" both give the current folder's identity
        // plus "a.pdf", so the second is refused.
        for (const auto& [other, named] : written) {
            if (other == identity) {
                refuse(output,
                       QStringLiteral("es el mismo archivo que %1; indique archivos distintos")
                           .arg(named->option));
            }
        }
        written.append({identity, &output});
    }
}

}  // namespace report
