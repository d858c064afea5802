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

// A file written piece by piece with the guarantees of writeFileAtomically:
// a regular or new file is written beside the path and takes its place only
// at commit(), so a writer destroyed before (a failed write, a failure while
// the pieces are made) leaves any existing file as it was and no temporary
// behind; a stream is written in place as the pieces come. Each call raises
// rtl::EInOutError as writeFileAtomically does.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(const QByteArray& bytes);
    // Syncs the file and puts it at the path; nothing is written after.
    void commit();

private:
    // Closes and removes the temporary file, if any.
    void discard() noexcept;
    [[noreturn]] void abandon(const QString& reason);

    QString m_path;
    QByteArray m_target;     // the file replaced at commit(); empty for a stream
    QByteArray m_temporary;  // where the pieces go until then
    int m_descriptor = -1;
};

}  // namespace report
