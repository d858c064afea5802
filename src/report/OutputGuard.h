#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace report {

// A file a command is about to write, with the option that names it.
struct PlannedOutput {
    QString option;  // "--list", "--screenshot"...
    QString path;
};

// Refuses, before anything is loaded or written, outputs that would destroy
// what the command works on or one another. Two paths are the same file when
// they reach the same device and inode once symbolic links and ".." are
// followed, or, for a file not there yet, the same name in the same folder.
// An output is refused when it is one of `kept` (the files of the session's
// database), when another output is the same file, when its folder does not
// exist, and when it is a folder or a special file that writeFileAtomically
// would not write (see OutputKind). Raises rtl::EInOutError with one Spanish
// line naming the option and the path. Outputs with an empty path are not
// asked for and are passed over.
void checkOutputs(const QList<PlannedOutput>& outputs, const QStringList& kept);

}  // namespace report
