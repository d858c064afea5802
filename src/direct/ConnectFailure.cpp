/*
 * Sorts a driver's connection error text by searching it for known fragments. Both public
 * functions go through knownFailure(), so the kind and the Spanish reason come from the same table
 * entry. A text with no known fragment is classed as Other and shown unchanged.
 */
#include "direct/ConnectFailure.h"

#include <QStringView>

namespace direct {
namespace {

struct KnownFailure {
    QStringView fragment;
    ConnectFailure kind;
    // Empty where the driver's words say enough.
    QStringView reason;
};

// Order matters, as the first fragment found wins: a text with both "does not exist" and
// "Connection refused" is Other, not Unreachable. Put a narrower fragment before a wider one.
constexpr KnownFailure kKnownFailures[] = {
    {u"password authentication failed", ConnectFailure::LoginRefused,
     u"el usuario o la contraseña no son correctos"},
    {u"no password supplied", ConnectFailure::LoginRefused,
     u"el servidor pide una contraseña y no se indicó ninguna"},
    {u"is not permitted to log in", ConnectFailure::LoginRefused, {}},
    {u"does not exist", ConnectFailure::Other,
     u"la base de datos o el usuario no existen en el servidor"},
    {u"Connection refused", ConnectFailure::Unreachable,
     u"el servidor no acepta conexiones en esa dirección y puerto"},
    {u"could not translate host name", ConnectFailure::Unreachable, u"no se encontró el servidor"},
    {u"timeout expired", ConnectFailure::Unreachable, u"el servidor no respondió a tiempo"},
    {u"Network is unreachable", ConnectFailure::Unreachable, {}},
    {u"No route to host", ConnectFailure::Unreachable, {}},
    // A local socket that is not there: the server is not running.
    {u"No such file or directory", ConnectFailure::Unreachable, {}},
    {u"server closed the connection unexpectedly", ConnectFailure::Unreachable, {}},
    {u"unable to open database file", ConnectFailure::Other,
     u"no se pudo abrir ni crear el archivo"},
    {u"file is not a database", ConnectFailure::Other,
     u"el archivo no es una base de datos SQLite"},
};

// The pointer leads into the static table, so it stays valid and must not be freed; null means no
// fragment matched.
const KnownFailure* knownFailure(const QString& driverText)
{
    for (const KnownFailure& known : kKnownFailures) {
        if (driverText.contains(known.fragment, Qt::CaseInsensitive))
            return &known;
    }
    return nullptr;
}

}  // namespace

ConnectFailure classifyConnectFailure(const QString& driverText)
{
    const KnownFailure* known = knownFailure(driverText);
    return known ? known->kind : ConnectFailure::Other;
}

QString explainedConnectFailure(const QString& driverText)
{
    const KnownFailure* known = knownFailure(driverText);
    if (!known || known->reason.isEmpty())
        return driverText;
    // Both values go into one arg() call, so a percent sign and digit inside the driver's text is
    // not taken for a placeholder.
    return QStringLiteral("%1 (%2)").arg(known->reason.toString(), driverText);
}

}  // namespace direct
