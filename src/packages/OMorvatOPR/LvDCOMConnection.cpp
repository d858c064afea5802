/*
 * Hands the owner and registry to remote::Connection and adds no behaviour itself.
 */
#include "packages/OMorvatOPR/LvDCOMConnection.h"

namespace OMorvatOPR {

LvDCOMConnection::LvDCOMConnection(QObject* owner, remote::ServerRegistry* registry)
    : remote::Connection(owner, registry)
{
}

LvDCOMConnection::~LvDCOMConnection() = default;

}  // namespace OMorvatOPR
