#include "module/UGnLibre/BloqueoArchivo.h"

#include <QFile>

#include <cerrno>

#include <sys/file.h>

namespace UGnLibre {

bool BloquearArchivo(QFile& pArchivo)
{
    const int descriptor = pArchivo.handle();
    if (descriptor < 0) {
        return false;
    }
    // flock rather than fcntl: fcntl locks belong to the process, so a test
    // of the same file in this process would never see them and closing
    // any other descriptor of the file would drop them.
    int resultado = 0;
    do {
        resultado = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (resultado != 0 && errno == EINTR);
    return resultado == 0;
}

}  // namespace UGnLibre
