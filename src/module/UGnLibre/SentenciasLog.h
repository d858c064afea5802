#pragma once

#include <QString>
#include <QStringList>

// Statement texts of the library connection and the server-mode error log
// that depend on the connection's driver name. The SQL Server ("MSSQL") and
// Oracle ("ORA") texts are the suite's own, letter for letter; PostgreSQL
// takes the Oracle text, and SQLite, which has no CHR, the same with CHAR.
namespace UGnLibre {

// Statements run right after each connect, for the driver name as
// upper-cased: "MSSQL" and "ORA" make the server read dates day first; any
// other driver has none.
QStringList SentenciasDeSesion(const QString& pStDriver);

// The lines of the statement that appends CR LF and :PST_TXT_ERRO to the
// TXT_ERRO of the log's row (keys :PSM_COD_EMPR, :PIN_RMT_LOGP,
// :PST_COD_USUA, :PST_COD_PROG, :PIN_RMT_THRD). The SQL Server form is
// chosen only for the driver name "MSSQL" exactly.
QStringList LineasAgregarLog(const QString& pStDriver);

// The lines of the statement that inserts the log's row. Only for the
// driver name "ORA" exactly does it send RMT_ERRO (:PIN_RMT_ERRO); every
// other database numbers the row itself.
QStringList LineasInsertarLog(const QString& pStDriver);

// Whether the log sends RMT_ERRO itself on this driver (name "ORA" exactly).
bool EnviaNumeroDeFila(const QString& pStDriver);

// Whether the driver, upper-cased, is SQL Server's: its sessions need
// "SET NOCOUNT" around every write of the log.
bool EsMssql(const QString& pStDriver);

}  // namespace UGnLibre
