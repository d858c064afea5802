#pragma once

#include <QByteArray>
#include <QString>

namespace report {

// What a path names now, symbolic links followed, as far as writing a file
// there is concerned.
enum class OutputKind {
    Missing,  // nothing there yet (the folder may be missing too)
    Regular,  // a regular file, replaced as a whole
    Stream,   // a character device or a FIFO (/dev/null, a terminal, a pipe): written in place
    Folder,
    Special,  // a block device, a socket: never written
};
OutputKind outputKindOf(const QString& path);

// Writes `bytes` to `path`. A regular file (the one a symbolic link leads to,
// when the path is a link) or a new one is written through a temporary file
// in the same folder that replaces it only once complete and synced, so a
// failed write leaves any existing file as it was; a replaced file keeps its
// permissions. A stream is written in place and never replaced. A folder or
// a special file is refused. Raises rtl::EInOutError with a Spanish message
// naming the path and the reason (a full disk or quota says so).
void writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace report
