/*
 * Constructor and destructor only; the owner becomes the QObject parent, which deletes the
 * component.
 */
#include "packages/OMorvatOPR/TMvNotas.h"

namespace OMorvatOPR {

TMvNotas::TMvNotas(QObject* owner) : QObject(owner) {}

TMvNotas::~TMvNotas() = default;

}  // namespace OMorvatOPR
