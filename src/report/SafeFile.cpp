#include "report/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "rtl/Exception.h"

namespace report {

namespace {

QString reason(const QString& path, QFileDevice::FileError error)
{
    const QFileInfo info(path);
    if (path.isEmpty()) {
        return QStringLiteral("no se indicó el nombre del archivo");
    }
    if (info.isDir()) {
        return QStringLiteral("es una carpeta");
    }
    if (!info.absoluteDir().exists()) {
        return QStringLiteral("la carpeta \"%1\" no existe")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    }
    switch (error) {
        case QFileDevice::PermissionsError:
        case QFileDevice::OpenError:
            return QStringLiteral("no hay permiso para escribir en esa carpeta");
        case QFileDevice::RenameError:
            return QStringLiteral("no se pudo reemplazar el archivo existente");
        case QFileDevice::ResourceError:
            return QStringLiteral("no hay espacio suficiente en el disco");
        default:
            return QStringLiteral("falló la escritura en el disco");
    }
}

[[noreturn]] void fail(const QString& path, QFileDevice::FileError error)
{
    throw rtl::EInOutError(QStringLiteral("No se pudo guardar el archivo \"%1\": %2.")
                               .arg(QDir::toNativeSeparators(path), reason(path, error)));
}

}  // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        fail(path, QFileDevice::OpenError);
    }
    QSaveFile file(path);
    // Unbuffered: a write that fails while the device flushes its buffer on
    // commit would go unnoticed and a truncated file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(path, file.error());
    }
    if (file.write(bytes) != bytes.size()) {
        const QFileDevice::FileError error = file.error();
        file.cancelWriting();
        fail(path, error);
    }
    if (!file.commit()) {
        fail(path, file.error());
    }
}

}  // namespace report
