// A failed connection's driver text, as libpq and SQLite word it, told apart
// into a refused login, a server not reached and anything else, with the
// Spanish reason put before the driver's own words.
#include <gtest/gtest.h>

#include "direct/ConnectFailure.h"

using direct::ConnectFailure;

namespace {

struct DriverText {
    const char* text;
    ConnectFailure kind;
    // Empty when the driver's words are shown alone.
    const char* reason;
};

const DriverText kDriverTexts[] = {
    {"connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  password "
     "authentication failed for user \"ana\"",
     ConnectFailure::LoginRefused, "el usuario o la contraseña no son correctos"},
    {"fe_sendauth: no password supplied", ConnectFailure::LoginRefused,
     "el servidor pide una contraseña y no se indicó ninguna"},
    {"FATAL:  role \"auditor\" is not permitted to log in", ConnectFailure::LoginRefused, ""},
    {"FATAL:  database \"nomina\" does not exist", ConnectFailure::Other,
     "la base de datos o el usuario no existen en el servidor"},
    {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused",
     ConnectFailure::Unreachable, "el servidor no acepta conexiones en esa dirección y puerto"},
    {"could not translate host name \"nadie\" to address", ConnectFailure::Unreachable,
     "no se encontró el servidor"},
    {"connection to server at \"10.1.1.1\", port 5432 failed: timeout expired",
     ConnectFailure::Unreachable, "el servidor no respondió a tiempo"},
    {"connection to server at \"10.9.9.9\" failed: No route to host", ConnectFailure::Unreachable,
     ""},
    {"connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No such file or directory",
     ConnectFailure::Unreachable, ""},
    {"server closed the connection unexpectedly", ConnectFailure::Unreachable, ""},
    {"unable to open database file", ConnectFailure::Other, "no se pudo abrir ni crear el archivo"},
    {"file is not a database", ConnectFailure::Other, "el archivo no es una base de datos SQLite"},
    {"FATAL:  la autentificación password falló para el usuario «ana»", ConnectFailure::Other, ""},
};

}  // namespace

TEST(ConnectFailure, TellsARefusedLoginFromAServerNotReachedAndExplainsTheKnownOnes)
{
    for (const DriverText& driver : kDriverTexts) {
        const QString text = QString::fromUtf8(driver.text);
        const QString reason = QString::fromUtf8(driver.reason);
        SCOPED_TRACE(driver.text);
        EXPECT_EQ(direct::classifyConnectFailure(text), driver.kind);
        EXPECT_EQ(direct::explainedConnectFailure(text),
                  reason.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(reason, text));
    }
}
