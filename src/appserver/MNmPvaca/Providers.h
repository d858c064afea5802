#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <unordered_map>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/ComparedNumbers.h"
#include "appserver/MNmPvaca/Sql.h"
#include "db/DataPacket.h"
#include "db/Params.h"
#include "direct/ResultPacket.h"

namespace appserver {

struct ProviderDef;

// Runs the providers of the catalogue (ProviderCatalogue.h) on the server's
// connection and answers their rows as data packets.
//
// Parameters are matched by name (letter case ignored) and converted to the
// type the provider declares; every value is bound. Result fields are typed
// from the table catalogue by column name, so a client reads the types the
// database stores (a day count comes back as a date); names are upper case
// on both engines.
//
// A provider with a statement of its own runs only that statement: a
// client's command text is accepted when it is that same statement (blanks
// and letter case aside) and refused otherwise. The provider of the
// contracts a query by example selects also accepts its statement followed
// by the conditions of a query by example: exactly the statement's text,
// then terms of the query-by-example suffix grammar (db/QbeSuffix.h: column
// names of the provider, fixed operators and the parameters QBE1, QBE2, ...,
// bound with the client's values and types); any other text is refused with
// "Condición de consulta no válida: ...". "DtsPTemporal" runs the
// client's text, which must be one read-only SELECT (ReadOnlySelect.h),
// through a connection of its own: on SQLite the file opened read-only, on
// PostgreSQL a session whose every transaction is read-only, opened with the
// server (so that no password is kept to open it later), where a plain
// SELECT (isPlainSelect) runs as one prepared statement and anything else
// on the server's connection in a read-only transaction that is always
// rolled back. Its parameters are the text's ":NAME" names, typed as the
// client typed them.
//
// Every failure raises rtl::EDatabaseError with a Spanish message that names
// the provider and what was wrong: "Proveedor desconocido: NAME", a missing or
// unassigned parameter, a value of the wrong type, a refused statement, or
// the driver's text. A failed request returns nothing, never part of a result.
class Providers {
public:
    // `db` is the server's open connection, which must outlive this object.
    explicit Providers(QSqlDatabase db);
    ~Providers();
    Providers(const Providers&) = delete;
    Providers& operator=(const Providers&) = delete;

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText);

private:
    db::DataPacket runOwnStatement(const ProviderDef& provider, const db::Params& params,
                                   const QString& commandText);
    db::DataPacket runWithConditions(const ProviderDef& provider, const QString& statement,
                                     const db::Params& params, const QString& commandText);
    db::DataPacket runClientStatement(const db::Params& params, const QString& commandText);
    db::DataPacket runInReadOnlyTransaction(const db::Params& params, const QString& commandText);
    // The value of each parameter a client's statement uses: a compared
    // number taken out of its text (when `numbers` is given; it must outlive
    // the result), or the client's parameter of that name, which must be
    // there.
    static ValueOf clientValues(const db::Params& params, const QStringList& names,
                                const ComparedNumbers* numbers);
    // The connection of the session's own on which a client's statement
    // runs: on SQLite the file opened read-only, on first use and again after
    // it was let go; on PostgreSQL a second session whose transactions are
    // all read-only, opened with the server's connection. None once that
    // session was lost: the statement then runs in a read-only transaction
    // on the server's connection.
    std::optional<QSqlDatabase> readOnlyConnection();
    QSqlDatabase openReadOnlyConnection();
    QSqlDatabase readOnlySqlite(const QString& name) const;
    QSqlDatabase readOnlyPostgreSql(const QString& name) const;
    static bool answers(const QSqlDatabase& connection);
    void closeReadOnlyConnection();

    // A provider's own statement and its text, prepared on first use and
    // kept for the life of the connection; `clientText` is the last command
    // text a client sent that was found to be that statement, so the same
    // text sent again is not compared anew; `reader` reads its results.
    struct OwnStatement {
        QString text;
        PreparedStatement prepared;
        QString clientText;
        direct::PacketReader reader;
    };

    // The last client statement run on the read-only connection, prepared
    // with its compared numbers as parameters
    // (ComparedNumbers.h): a client sends the same statement many times in a
    // row, for one period after another and one employee after another, and
    // preparing it is most of what such a call costs. Its text passed the
    // read-only check; `sent` is the last text sent for it and `numbers`
    // what was taken out of that text; `params` are the client's parameter
    // names it uses; `reader` reads its results.
    struct ClientStatement {
        QString sent;
        ComparedNumbers numbers;
        QStringList params;
        PreparedStatement prepared;
        direct::PacketReader reader;
    };

    QSqlDatabase m_db;
    Dialect m_dialect;
    QString m_readOnlyName;
    std::unordered_map<const ProviderDef*, OwnStatement> m_ownStatements;
    std::optional<ClientStatement> m_lastClient;
};

}  // namespace appserver
