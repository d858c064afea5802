#pragma once

class QFile;

namespace UGnLibre {

// Takes an exclusive advisory lock on an open file without waiting. Opening a
// file here never refuses one that another program has open, as an
// exclusive open does on the suite's original platform; holding this lock
// while a file is written is how a process says it has the file in use.
// The lock belongs to this open of the file: another open, in this process
// or another, is refused it until the file is closed, which releases it.
// Programs that do not ask for the lock are not seen. Answers false when
// another open holds it (or the file is not open).
bool BloquearArchivo(QFile& pArchivo);

}  // namespace UGnLibre
