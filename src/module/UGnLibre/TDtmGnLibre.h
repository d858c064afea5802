#pragma once

#include <QChar>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "module/UGnLibre/GnLibreTipos.h"
#include "report/Document.h"
#include "report/Report.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"

class QTableView;

namespace db {
class ClientDataSet;
class DataSet;
}  // namespace db

namespace direct {
class Database;
class Query;
}  // namespace direct

namespace OMorvatOPR {
class LvClientDataSet;
class LvDatabase;
class LvQuery;
}  // namespace OMorvatOPR

namespace remote {
class Connection;
}

namespace UGnLibre {

// The suite's general library data module: the services every process module
// shares. The host's application object owns it; its objectName is
// "DtmGnLibre". Each concern lives in its own source file.
//
// Failures are exceptions of the rtl family. Messages of the library's own
// checks are raised as rtl::Exception with the Spanish text users read.
class TDtmGnLibre : public QObject {
    Q_OBJECT

public:
    explicit TDtmGnLibre(QObject* owner);

    // Source of the current local date and time for the stopwatches and the
    // error log (rtl::Now unless replaced; an empty function restores rtl::Now).
    using Clock = std::function<rtl::DateTime()>;
    void setClock(Clock clock);
    // The clock's current time; the vacation form reads "now" and "today"
    // from it too, so that one pinned clock dates a whole process.
    rtl::DateTime now() const { return m_clock(); }

    // ---- Dates (Fechas.cpp) ------------------------------------------------
    // Dates are rtl::DateTime day counts. Amounts and day counts are signed
    // 16-bit and wrap as such; decoded parts are unsigned 16-bit. Unit letters
    // are upper-cased (ASCII only) before the test; calendar-type letters are
    // compared exactly.

    // Midnight of (year, month, day) after carrying a month outside 1..12 into
    // the year and clamping a day past the end of February (by EsBisiesto) or
    // of a 30-day month. Raises rtl::EConvertError on a date that is still
    // impossible (day 0, day above 31, 29 February of a century year such as
    // 2100, year outside 1..9999).
    rtl::DateTime EncodeDateC(std::int16_t pSmAno, std::int16_t pSmMes, std::int16_t pSmDia) const;

    // Adds pSmCantidad units to pTDFecha (one day later first when
    // pBoAjusteUnDia): "D" days and "S" weeks keep the time of day; "M" months
    // and "A"/"Y" years clamp through EncodeDateC and give midnight. An unknown
    // unit raises rtl::Exception "Unidad de Tiempo inválida para la función
    // SumaAFecha"; a date beyond the calendar raises rtl::EConvertError.
    rtl::DateTime SumaAFecha(std::int16_t pSmCantidad, QChar pChUnidad, rtl::DateTime pTDFecha,
                             bool pBoAjusteUnDia) const;
    // As SumaAFecha, except that days on the commercial calendar
    // (pChTipoCalen "C", unit "D") also skip every 31st met from the start to
    // start + amount, both included. Same exceptions as SumaAFecha.
    rtl::DateTime SumaAFechaComerc(std::int16_t pSmCantidad, QChar pChUnidad,
                                   rtl::DateTime pTDFecha, bool pBoAjusteUnDia,
                                   QChar pChTipoCalen) const;
    // Adds pSmCantidad hours ("H"), minutes ("M"), seconds ("S") or
    // milliseconds ("L") to the time of day of pTDTiempo and returns the time
    // of day alone (the date part is dropped). Overflow carries upwards and a
    // negative amount borrows; any other unit adds nothing. A result at or
    // past 24:00, or before 00:00, raises rtl::EConvertError.
    rtl::DateTime SumaATiempo(std::int16_t pSmCantidad, QChar pChUnidad,
                              rtl::DateTime pTDTiempo) const;

    // Days from start to end, both counted, by the first letter of
    // pStTipoDeCalentario: "A" the actual calendar (whole days of the span,
    // taken to the millisecond, plus one; the order of the dates does not
    // matter), "C" the commercial calendar of 30-day months and 360-day
    // years; any other letter or an empty text gives 0.
    std::int16_t DiasEntre(rtl::DateTime pDTFechaIni, rtl::DateTime pDTFechaFin,
                           const QString& pStTipoDeCalentario) const;
    // The consolidation variant: "A" is end - start + 1 day, cut toward zero,
    // so an end before the start gives zero or less; "C" always keeps a
    // February start as it is, also when the span runs to the day before the
    // last of a February (counted as the commercial day 30).
    std::int16_t DiasEntreConsol(rtl::DateTime pDTFechaIni, rtl::DateTime pDTFechaFin,
                                 const QString& pStTipoDeCalentario) const;
    // Commercial end day: the last day of February (by EsBisiesto) and any
    // 31st become 30. Year and month never change.
    void ValidarLimFecCalCom(std::uint16_t& pWoYear, std::uint16_t& pWoMonth,
                             std::uint16_t& pWoDay) const;
    // Commercial start day: a 31st becomes 30; February is kept as it is.
    void ValidarLimFecCalComInic(std::uint16_t& pWoYear, std::uint16_t& pWoMonth,
                                 std::uint16_t& pWoDay) const;
    // The suite's leap test: divisible by 4, with no century rule.
    bool EsBisiesto(std::uint16_t Year) const;

    std::uint16_t Year(rtl::DateTime pTDFecha) const;
    std::uint16_t Month(rtl::DateTime pTDFecha) const;
    std::uint16_t Day(rtl::DateTime pTDFecha) const;
    // Midnight of 1 January, 31 December, the first and the last day of the
    // month of the argument. UltimoDiaDelMes of December 9999 raises
    // rtl::EConvertError (there is no next month to step back from).
    rtl::DateTime EneroPrimero(rtl::DateTime pDTFecha) const;
    rtl::DateTime DiciembreUltimo(rtl::DateTime pDTFecha) const;
    rtl::DateTime PrimerDiaDelMes(rtl::DateTime pDTFecha) const;
    rtl::DateTime UltimoDiaDelMes(rtl::DateTime pDTFecha) const;

    // Upper-case Spanish month name: complete for pChTipo "C", abbreviated
    // otherwise; empty for a month outside 1..12.
    QString NombreMes(std::int16_t pSmMes, QChar pChTipo) const;
    // Formats with rtl::FormatDateTime after lower-casing the pattern's ASCII
    // letters, so literal text and am/pm markers come out in lower case.
    QString FormatearFecha(rtl::DateTime pTDFecha, const QString& pStFormato) const;
    // The date in the database server's format: the pattern of key "Formato"
    // in section "FormatoFechaServidor" of the settings file at
    // rtl::TextosIniPath(), read on every call and used as it stands. Raises
    // rtl::Exception "No se ha configurado un formato para fecha de servidor"
    // when the key is missing or empty.
    QString FechaServidor(rtl::DateTime pDTFecha) const;

    // ---- Numbers (Numeros.cpp) ---------------------------------------------
    // Parameters named pEx are extended precision (long double).

    // Rounds to a multiple of 10^pSmPotenciaDiez, halves up, with the power
    // held in single precision (so 10^-1 is 0.100000001490116...). A negative
    // number is always cut toward zero.
    long double RedondearFloat(long double pExNumero, std::int16_t pSmPotenciaDiez) const;
    // Rounds to a multiple of pNumeroDeRedondeo; an exact multiple and any
    // negative quotient come back unchanged. Raises rtl::EZeroDivide for a
    // unit of 0.
    double RedondearValor(double pNumeroARedondear, std::int32_t pNumeroDeRedondeo,
                          TTipoRedondeo pTipoRedondeo) const;
    // Rounds to cents after rounding the third decimal from the digits behind
    // it (1.2349 gives 1.24), halves up.
    long double RedondearVenez(long double pExNumero) const;
    // Rounds through a number picture: writes with rtl::FormatFloat and reads
    // back with rtl::StrToFloat. A picture whose text does not read back
    // (grouping, literal text) raises rtl::EConvertError.
    long double FormatearFloat(const QString& pStFormato, long double pExNumero) const;
    // Value written with the picture when EsNumero(Value), Default otherwise.
    QString FormatFloatDef(const QString& Format, const rtl::Variant& Value, double Default) const;
    // rtl::FloatToStr's text with its first comma made a period.
    QString FStFormatearFlotante(long double PExValFlot) const;
    // Integer digits, pStSeparador, then pSmDecimales decimal digits rounded
    // half away from zero (10^pSmDecimales in single precision). A fraction
    // that rounds to nothing is written as the single digit 0 ("12.0"); one
    // that rounds to a whole unit is carried into the integer digits; a
    // negative number carries its sign once, in front.
    QString FormatearNumero(long double pExNumero, const QString& pStSeparador,
                            std::int16_t pSmDecimales) const;
    // Fits pStCadena to pSmLongitud UTF-16 units: a longer text keeps its
    // first ("D") or last ("I") units; a shorter one gets pChRelleno in front
    // ("D") or behind ("I"). Any other letter for the side that applies, or a
    // negative length, gives an empty text.
    QString CorregirLongitud(std::int16_t pSmLongitud, const QString& pStCadena,
                             QChar pChTruncamiento, QChar pChRelleno, QChar pChJustificacion) const;
    // Whether the variant converts to a double (numbers, booleans, Empty,
    // numeric text in the user's locale). Never raises.
    bool EsNumero(const rtl::Variant& pVrNumero) const;
    // Whether the variant converts to a date. A conversion failure answers
    // false; any other failure is raised.
    bool EsFecha(const rtl::Variant& pVrFecha) const;
    // Intersection of two closed ranges: (larger lower bound, smaller upper
    // bound), or (Null, Null) when they do not meet. Bounds compare as numbers
    // and are returned as given; a bound that is no number (Null, non-numeric
    // text) raises rtl::EVariantTypeCast.
    TArrayVar IntersecRangNum(const rtl::Variant& pVrRango1Izq, const rtl::Variant& pVrRango1Der,
                              const rtl::Variant& pVrRango2Izq,
                              const rtl::Variant& pVrRango2Der) const;

    // ---- Stopwatches and elapsed time (Cronometros.cpp) ----------------------
    // Five stopwatches, numbered 1 to 5, shared by every instance in the
    // process; a stopwatch never started has start 0.

    // "I" stores the clock's current time as the start and returns it; "R"
    // returns the time since the start, in days. Another action raises
    // rtl::Exception "Accion inválida para la función Cronometro"; a number
    // outside 1..5 raises rtl::EListError. Neither failure changes a start.
    rtl::DateTime Cronometro(std::uint8_t pByCronometro, QChar pChAccion);
    void IniciarCronometro(std::uint8_t pByCronometro);
    rtl::DateTime GetTiempoCronometro(std::uint8_t pByCronometro);
    // The span as "<d>D:<h>H:<m>M:<s>S." (0D:1H:5M:30S.), taken to the
    // millisecond and then cut to whole seconds; a negative span gives
    // zero or negative parts.
    QString TimeEllapsed(rtl::DateTime pDtHorInic, rtl::DateTime pDtHorFina) const;

    // ---- Re-query (ReConsulta.cpp) -----------------------------------------
    // Runs a parameterised dataset again with pValues assigned by position
    // (value i to parameter i; never by name) and leaves its first row
    // current. Written against the db and direct base classes, so the
    // package's LvClientDataSet and LvQuery take the same path.
    //
    // An open dataset whose parameters already hold every value (each value
    // neither Empty nor Null and equal, by Variant equality, to its
    // parameter's) is not run again unless pBoForzar: nothing reaches the
    // server, the cursor only returns to the first row. An empty list always
    // runs again with the current values.
    //
    // Running again closes the dataset, then assigns each value that is
    // neither Empty nor Null (the others leave their parameter as it was; so
    // do parameters past the end of the list) by the parameter's data type:
    // String as text; SmallInt as a 32-bit integer cut to its low 16 bits
    // (70000 gives 4464); ShortInt, Byte, Word, Integer and LongWord as a
    // 32-bit integer; Single, Float and Currency as a float; Date and
    // DateTime from the value's day count. Any other data type goes by the
    // value's kind: SmallInt as such, other integer kinds except Int64 as a
    // 32-bit integer, floats as a float, a date as a date-time, text as
    // text, and the rest (Int64, Boolean, blobs, arrays) as the variant
    // itself. Each setter gives the parameter its own data type, as the
    // platform's parameters do.
    //
    // Raises, always with the dataset left closed and the parameters before
    // the failing one assigned:
    //  - rtl::EVariantTypeCast for a value with no such form (a non-numeric
    //    text for a number, an integer outside 32 bits);
    //  - rtl::EListError for a value past the last parameter;
    //  - rtl::Exception "No se ha asignado el parámetro N de la consulta
    //    NAME" for the first Input parameter still Null or Empty (N counted
    //    from 1, NAME the dataset's objectName); other directions are not
    //    checked;
    //  - whatever opening raises (the server's or the driver's error).
    void ReConsultar(db::ClientDataSet& pQry, const QList<rtl::Variant>& pValues,
                     bool pBoForzar = false) const;
    void ReConsultar(direct::Query& pQry, const QList<rtl::Variant>& pValues,
                     bool pBoForzar = false) const;

    // ---- Statement text (Sentencias.cpp) -----------------------------------

    // The condition part of the dataset's command text, as written: from the
    // first "WHERE" (letter case ignored, also inside a longer word) up to
    // just before the first "ORDER BY", else the first "GROUP BY", else the
    // end. Empty without "WHERE", or when the cut falls before it.
    QString SentenciaWhere(const db::ClientDataSet& pQry) const;
    // Closes the query, cuts its statement at the first "ORDER BY" (letter
    // case ignored) into one line, adds the line " ORDER BY " + pStFiltro
    // unless pStFiltro is blank, and opens it. pStFiltro goes into the
    // statement, so it must be a plain order list: comma-separated column
    // names (optionally qualified) or positions, each optionally followed by
    // ASC or DESC. Anything else raises rtl::Exception "Orden inválido para
    // la consulta NAME: TEXT" before the query is touched. Raises what
    // opening raises.
    void VerOrden(direct::Query& pQuery, const QString& pStFiltro) const;
    // The words of pStFrase split at spaces (U+0020 only), as read; a word
    // made only of characters up to U+0020 is dropped.
    TArrayPalabras SepararPalabras(const QString& pStFrase) const;

    // ---- Components and grids (Componentes.cpp) ------------------------------

    // The dataset to work on in place of pDataset. When pDataset's owner is
    // named with an underscore, the component of pDataset's name within the
    // application-owned component of the owner's name (both names without
    // regard to case), or null when either is missing or there is no
    // application; rtl::EInvalidCast when that component is not a dataset.
    // Otherwise (also without an owner) pDataset itself; null gives null.
    db::DataSet* BuscarDataset(db::DataSet* pDataset) const;
    // The position, from 0 in the order shown, of the grid's first column
    // whose field is named exactly NomCampo (case-sensitive). The grid's
    // model is a db::TableModel; columns of any other model have no field.
    // Raises rtl::EListError when no column matches.
    std::int32_t NumeroColumna(const QTableView& Grilla, const QString& NomCampo) const;

    // ---- Error log: state (LogCliente.cpp, LogServidor.cpp) ----------------
    // Set by the starts and read by the writers; zero, false or empty when
    // the data module is created. A client-mode start changes none but
    // gBoIndErro; the host's form sets gStCodUsua and gStCodProg itself.

    std::int16_t gSmCodigoEmpresa = 0;  // set by a server-mode start only
    QString gStCodUsua;
    QString gStCodProg;  // as the program master GN_PROGR spells it
    rtl::DateTime gDtFecProc = 0;
    std::int32_t gInRmtLogP = 0;  // log number: the caller's session
    std::int32_t gInRmtThrd = 0;  // keeps parallel workers of one log apart
    // At least one message was written since the last start.
    bool gBoIndErro = false;
    // The log's text file, written by GrabarTitulo. Where it lives and when
    // it is opened (and closed) is the caller's choice.
    QFile gTxArcErro;

    // ---- Error log on the workstation (LogCliente.cpp) ---------------------
    // Messages are listed in CdsRptErrores (one text field TXT_ERRO of 1024
    // UTF-16 units, in the order written), which the error report prints.
    // Every writer first strips the database drivers' prefixes (LimpiarMensaje).
    // Trimming, here and of the user and program keys of the cleaning and of
    // the server-mode log, is the platform's (rtl::Trim): control characters
    // go as well, other spaces stay.
    // A message with a code is written "<b>CODE</b>  MESSAGE": a code that
    // EsNumero accepts as the whole number it rounds to (picture "0", halves
    // away from zero), any other as its text (Null as no text).

    db::ClientDataSet& CdsRptErrores() const;
    // Starts a client-mode log: cache mode off, gBoIndErro false, the list
    // created when closed and emptied.
    void InicLog();
    // Adds "<b>CODE</b>  " and the trimmed message, cut to 1024 units; sets
    // gBoIndErro. Never fails on a long message.
    void GrabarLogCli(const rtl::Variant& pVaCodigo, const QString& pStMenErro);
    // Adds the trimmed message, cut to 1024 units; sets gBoIndErro.
    void GrabarLogQ2Cli(const QString& pStMenErro);
    // Adds, after the rows already listed, the TEX_EROR text of each row of
    // an XML data packet (db/DataPacketXml.h), cut to 1024 units; gBoIndErro
    // is left as it was. A malformed packet or one without TEX_EROR raises
    // rtl::EDatabaseError and adds nothing.
    void CopiarErrores(const QString& pStErrores);
    // Sets pDtHorFina to the clock's current time (see setClock). Nothing
    // else: cached server-mode rows are sent by AplicarLogCache.
    void CerrarLog(rtl::DateTime pDtHorInic, rtl::DateTime& pDtHorFina);

    // ---- Error log: cleaning on the application server (LimpiezaLog.cpp) ---
    // Each deletion is one call of the server's "EjecutarSQL" with the
    // statement text and its values, all bound by the server. An answer of 1
    // raises rtl::Exception with the message named below and the server's
    // reason; a failure of the call itself is raised unchanged; any other
    // answer is success. CdsRptErrores and gBoIndErro are not touched.

    // Deletes the session's GN_DLOGE rows ("Error al Borrar el Detalle del
    // Log de Errores: "), then its GN_LOGPR rows ("Error al Borrar el Log de
    // Errores: "); user and program are sent trimmed and upper-cased.
    void LimpiarLogErrores(remote::Connection& pDcomCnction, std::int16_t pSmCodEmpr,
                           std::int32_t pInSessionID, const QString& pStCodUsua,
                           const QString& pStCodProg);
    // Deletes the session's GN_RGPRO rows ("Error al Borrar el Registro del
    // Proceso: "); user and program are sent as given.
    void LimpiarRegistroProc(remote::Connection& pDcomCnction, std::int16_t pSmCodEmpr,
                             std::int32_t pInSessionID, const QString& pStCodUsua,
                             const QString& pStCodProg);

    // ---- Error log in the database (LogServidor.cpp) -----------------------
    // Rows of GN_DLOGE keyed by company, log, user, program and thread. The
    // log's queries work on DBGnLibre until a start binds them to the
    // caller's connection, which must outlive them or be replaced by
    // another start. Every value is bound; each write is one statement.
    // The queries are children of the data module, found by name:
    // QryGnProgr, QryGnDlogeCount, QryUpdGnDloge, QryGnDlogeIns,
    // QryInsGnDlogeCache and QryInsGnDloge, a select over GN_DLOGE that the
    // log never runs, on whose connection the SQL Server session statements
    // around each write are sent.

    // Starts a server-mode log: cache mode off; the user code taken from
    // pStCodUsua only when gStCodUsua is blank; program, company and
    // gBoIndErro set; the list emptied; every query of the data module bound
    // to pDataBase; a blank program replaced by the running program's file
    // name without ".exe". The program is then looked up in GN_PROGR
    // (letter case ignored) and gStCodProg becomes the master's spelling.
    // Raises rtl::Exception "Error al iniciar Log de Errores: El código de
    // programa no ha sido encontrado en el maestro de programas." for a
    // blank program or one the master lacks (the fields set until then keep
    // their new values), and what opening pDataBase raises. Then process
    // date, log and thread are set and the append and insert statements are
    // built for pDataBase's driver. pStSqlQbe is accepted and not used.
    void InicLog(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                 std::int32_t pInSessionID, OMorvatOPR::LvDatabase& pDataBase,
                 const QString& pStCodUsua, rtl::DateTime pDtFecProc, const QString& pStSqlQbe,
                 std::int32_t pInThreadID);
    // InicLog, then cache mode: each message becomes a row of its own, held
    // until 50 are pending or AplicarLogCache. Rows still held when a start
    // binds the queries to another connection are sent first.
    void InicLogCache(const QString& pStNomProg, std::int16_t pSmCodigoEmpresa,
                      std::int32_t pInSessionID, OMorvatOPR::LvDatabase& pDataBase,
                      const QString& pStCodUsua, rtl::DateTime pDtFecProc, const QString& pStSqlQbe,
                      std::int32_t pInThreadID);
    // Writes "<b>CODE</b>  MESSAGE" and sets gBoIndErro. The first message
    // of a log inserts its row (the text cut to 1024 units, ACT_HORA the
    // clock's time); each later one appends CR LF and the whole text to it.
    // User and program match the stored row trimmed and without regard to
    // case. A failing count, insert or append raises rtl::Exception "Error
    // GrabarLog: " and the reason; nothing is half written. In cache mode
    // the row (text cut to 1024) is held, and failures raise unchanged.
    void GrabarLog(const rtl::Variant& pVaCodigo, const QString& pStMenErro);
    // GrabarLog of the cleaned message without a code, never cut.
    void GrabarLogQ2(const QString& pStMenErro);
    // Sends the held rows, each on its own; a row that fails stays held for
    // the next call. Returns how many failed (0 when none were held).
    int AplicarLogCache();
    // Writes the message and one space as a line of gTxArcErro. Raises
    // rtl::EInOutError when the file is not open for writing or the write
    // fails.
    void GrabarTitulo(const QString& pStMenErro);

    // ---- Library connection (Conexion.cpp) ---------------------------------
    // DBGnLibre: the library's direct connection. It has no built-in server,
    // database, user or password (its DriverID is "MSSQL" until defined), no
    // login prompt, map rules BCD to double and wide text to text, and runs
    // DBGnLibreAfterConnect after every connect. It opens on first use.
    OMorvatOPR::LvDatabase& DBGnLibre() const;
    // A query on the library connection with no statement of its own.
    OMorvatOPR::LvQuery& QryTemporal() const;
    // Defines DBGnLibre from session values (direct::ConnectionSpec): the
    // alias names a SQLite file or a PostgreSQL database, server, user and
    // password log in to the latter (a password inside a URI alias is moved
    // out of the database name, so no message shows it). Closes DBGnLibre
    // first. Raises rtl::EDatabaseError for an alias that names no database.
    void DefinirDBGnLibre(const QString& pStAlias, const QString& pStServidor,
                          const QString& pStUsuario, const QString& pStClave);
    // The session statements of the connection's driver (upper-cased):
    // "MSSQL" SET NOCOUNT OFF and SET DATEFORMAT dmy, "ORA" the day-month-
    // year NLS_DATE_FORMAT; none for another. A failing statement raises
    // and, run from a connect, fails that connect.
    void DBGnLibreAfterConnect(direct::Database& Sender);
    // Key "MSSQL" of section "VERSION" of the settings file at
    // rtl::TextosIniPath(), read on every call; 65 when missing or no
    // integer. Cut to 16 bits.
    std::int16_t VersionMSSQL() const;

    // ---- Political division (DiviPol.cpp) ----------------------------------
    // Names of a country, department, municipality and locality from the
    // client datasets QryPais, QryDpto, QryMpio and QryLoca, each opened
    // on its first use through pDComConnection's provider "DtsPTemporal"
    // and kept open after (a later connection is not used for them). A code
    // not found, 0 at its own level included, gives "NO EXISTE"; a Null
    // locality, or 0, gives an empty locality name. Raises what opening
    // raises.
    void LocalQuerys(remote::Connection& DComConnection, const rtl::Variant& Pais,
                     const rtl::Variant& Dpto, const rtl::Variant& Mpio, const rtl::Variant& Loca,
                     QString& NomPais, QString& NomDpto, QString& NomMpio, QString& NomLoca);
    // Has the application server's "DiviPol" resolve pValores (Null sent as
    // 0) and writes its answers, by position, as text into the fields
    // pCampos of pDataSet, which must be in edit or insert mode. A non-zero
    // answer raises rtl::Exception with the server's message and writes
    // nothing; a field name the dataset lacks raises the field-not-found
    // error and more names than answers rtl::EVariantError, each after the
    // fields before it were written.
    void DiviPol(remote::Connection& pDComConnection, db::DataSet& pDataSet,
                 const QList<rtl::Variant>& pValores, const QStringList& pCampos);

    // ---- Flag files (Banderas.cpp) -----------------------------------------
    // Markers a process writes while it runs, each a line of a text file on
    // the workstation and a row of GN_DLOGF numbered by GenerarRMT(gDataIB).
    // The rows carry the error log's company, log number, user, program and
    // process date, so a server-mode start of the log comes first when they
    // matter. Rows and counter are written on DBGnLibre, whatever a later
    // start binds the log's queries to.

    // Creates the folder of pStArchivoBanderas with its parents; binds every
    // query of the data module to pDataBase; makes the flag query on
    // DBGnLibre (in place of one an earlier start left); fills an empty
    // program code with the running program's file name without ".exe" and
    // an empty user code with pStCodUsua (codes of blanks stay); sets the
    // process date and gDataIB.
    // Then opens the flag file for appending (created when missing, so a
    // process restarted the same day keeps its earlier flags; one an earlier
    // start left open is closed first) and holds it exclusively: ArchivoenUso
    // answers true for it until CerrarBanderas. Raises rtl::EInOutError
    // "Error de E/S: ..." naming the file when the folder cannot be made,
    // the file cannot be opened or another process holds it; the flag log
    // is then not open.
    void InicBanderas(const QString& pStArchivoBanderas, OMorvatOPR::LvDatabase& pDataBase,
                      const QString& pStCodUsua, rtl::DateTime pDtFecProc);
    // Writes pStMenBand and CR LF to the flag file in the system's encoding,
    // then numbers the flag and inserts its row (ACT_HORA the clock's time)
    // in one transaction, so a failure keeps neither. Raises
    // rtl::EInOutError when the flag log is not open or the line cannot be
    // written, before anything reaches the database; a database failure
    // after the line was written, unchanged.
    void GenerarBandera(const QString& pStMenBand);
    // Closes (and so releases) the flag file and frees the flag query;
    // harmless when the log is not open. The times are not used.
    void CerrarBanderas(rtl::DateTime pDtHorInic, rtl::DateTime pDtHorFina);
    // The flag file is open: set by InicBanderas, cleared by CerrarBanderas.
    bool gBoBanderasAbierto = false;
    // The counter request of the flags: company (16-bit), "GN_DLOGF",
    // "RMT_FLAG"; Empty until InicBanderas.
    rtl::Variant gDataIB;

    // ---- Row counters (Contadores.cpp) -------------------------------------
    // The next number of a numbered table for a company. pDataIn is a
    // variant array: element 0 the company (as an integer, cut to 16 bits),
    // 1 the table, 2 its number column. The number is one above the larger
    // of the counter row in GN_CORMT (one per company and upper-cased table
    // name) and the highest number the company's rows of the table use; the
    // counter row is created, or updated, with it. Reading and writing the
    // counter are one transaction on DBGnLibre that locks the counter row
    // (the caller's transaction when one is open there), so callers in any
    // process or connection get distinct, increasing numbers.
    // Raises, before any statement runs, rtl::EDatabaseError "Nombre de
    // tabla inválido para GenerarRMT: ..." (or "de columna") for a name that
    // is not a plain identifier (an ASCII letter, then letters, digits or
    // "_") and rtl::EVariantError for pDataIn without three elements from 0;
    // rtl::EDatabaseError when the counter is at the 32-bit maximum; and
    // database failures unchanged, after rolling back its own transaction
    // (a caller's transaction is the caller's to end).
    std::int32_t GenerarRMT(const rtl::Variant& pDataIn);

    // ---- File names (SecuenciasArchivo.cpp) --------------------------------
    // A file is in use when another open of it holds the exclusive advisory
    // lock (BloqueoArchivo.h), as the flag log's file does, or when it
    // cannot be opened for reading and writing at all (no permission, a
    // folder).

    // A free numbered variant of pStFileName: its folder, base name, "_", a
    // number of at least three digits from 001 up, its extension
    // ("/datos/Nomina.txt" gives "/datos/Nomina_001.txt"; a name without
    // extension gets the number at its end). The first that does not exist,
    // or with pBoUseExist one that exists and is not in use. Raises
    // rtl::EInOutError when 001 to 999 are all taken.
    QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) const;
    // pStFileName, a random number from 000 to 099, ".", pStFileExt, into
    // pStArchivoError: a name that does not exist, or an existing file that
    // opens for writing and is not in use. The draws are seeded from the
    // clock (setClock), so a pinned clock draws the same names. Raises
    // rtl::EInOutError after 1,000 draws found none, pStArchivoError
    // unchanged.
    void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                 QString& pStArchivoError) const;
    // Whether pStFileName exists and cannot be opened exclusively for
    // reading and writing. A missing file is not in use.
    bool ArchivoenUso(const QString& pStFileName) const;

    // ---- Error report: texts its caller sets -------------------------------
    // The report's title and the definition line under it; a process form
    // sets them at its creation. Empty when the data module is created.
    QString gStTituloRpt;
    QString gStRptDefinicion;

    // ---- Error report (ReporteErrores.cpp) ---------------------------------
    // RptErrores prints a run's messages on Letter paper: first the local
    // list CdsRptErrores, then the session's GN_DLOGE rows (QryGnDloge),
    // every odd line of each on light grey, markup <b> <i> <u> <br> shown as
    // styles and any other tag as text. The page header shows the current
    // row of the company dataset (logo from BMP_REPO in any format Qt reads,
    // empty when the blob is none; name, "NIT: ", title, definition line)
    // with page, date and time; the footer the log's program and user.

    // Binds the report dataset "QryGnEmpre" to pQryGnEmpre (not owned; it
    // must stay open while the report is shown), opens QryGnDloge on
    // pQryGnEmpre's remote server for the log's company and the session
    // pInSessionID, prepares the report (dated by the clock, see setClock)
    // and shows it through vcl::Dialogs::current(). The log's company is
    // gSmCodigoEmpresa when a server-mode start set it (not 0); otherwise
    // COD_EMPR of pQryGnEmpre's current row, the company the caller's run
    // wrote for. CdsRptErrores prints as it stands (opened empty when it
    // was never started). pBoCliente is accepted and changes nothing.
    // Raises what opening QryGnDloge raises (the provider's or the
    // server's failure), rtl::EDatabaseError when the company is read from
    // a pQryGnEmpre that is closed or has no COD_EMPR, and
    // report::ETemplateError when the header cannot read a closed
    // pQryGnEmpre; the report is then not shown.
    void GenerarRptError(std::int32_t pInSessionID, OMorvatOPR::LvClientDataSet& pQryGnEmpre,
                         bool pBoCliente);
    // The report's value event: "gStCodUsua" the log's user, "gStNomProg"
    // its program gStCodProg, "gStTituloReporte" gStTituloRpt (a title of
    // exactly one blank gives "Reporte Errores"), "gStRptDefinicion"
    // gStRptDefinicion. Names compare exactly; any other leaves Value.
    void RptErroresGetValue(const QString& VarName, rtl::Variant& Value) const;
    // The report component: its template, bindings and value event.
    report::Report& RptErrores();
    // The pages GenerarRptError last prepared and showed; none before.
    const report::Document& PaginasRptErrores() const;
    // The session's rows of GN_DLOGE, served by the provider "DtsPGnDloge"
    // with the parameters PSM_COD_EMPR, PIN_RMT_LOGP and PST_COD_PROG (left
    // unassigned: every program).
    OMorvatOPR::LvClientDataSet& QryGnDloge() const;

private:
    // Messages are cut to this many UTF-16 units where they are listed or
    // inserted.
    static constexpr qsizetype kLargoMensaje = 1024;

    // Creation of the components, called once by the constructor in this
    // order: the queries of the log are bound to DBGnLibre.
    void crearComponentesConexion();
    void crearDivisionPolitica();
    void crearListaErrores();
    void crearComponentesLog();
    // "<b>CODE</b>  " in front of a message.
    QString textoConCodigo(const rtl::Variant& pVaCodigo, const QString& pStMensaje) const;
    // Strips the database drivers' prefixes from a message.
    QString LimpiarMensaje(const QString& pStMensaje) const;
    // CdsRptErrores, created when closed.
    db::ClientDataSet& listaErrores();
    void agregarALista(const QString& pStTexto);
    void borrarEnServidor(remote::Connection& pDcomCnction, const QString& pStSentencia,
                          const QList<rtl::Variant>& pValores, const QString& pStError);
    // Binds every direct query of the data module to pDataBase.
    void enlazarConsultas(OMorvatOPR::LvDatabase& pDataBase);
    QString codigoDelMaestro(const QString& pStCodProg);
    // The server-mode write: `pStInsertar` for a new row (and a cached
    // one), `pStAgregar` appended to an existing row.
    void escribirLog(const QString& pStInsertar, const QString& pStAgregar);
    void escribirFila(direct::Database* pConexion, const QString& pStInsertar,
                      const QString& pStAgregar);
    void retenerFila(const QString& pStTexto);
    // The log row's key values: user and program trimmed and upper-cased.
    void asignarClaveLog(OMorvatOPR::LvQuery& pQry) const;
    int contarFilasLog();
    direct::Database* conexionLog() const;
    // GenerarRMT's number for pDataIn, drawn in a transaction in which
    // pDespues then runs with it: the caller's on DBGnLibre, or one of its
    // own, committed after pDespues.
    std::int32_t numerarEnTransaccion(const rtl::Variant& pDataIn,
                                      const std::function<void(std::int32_t)>& pDespues);

    Clock m_clock;

    bool gBoCacheLogErrores = false;
    db::ClientDataSet* m_cdsRptErrores = nullptr;
    QString m_ultimoMensaje;  // the text last added to CdsRptErrores
    OMorvatOPR::LvQuery* m_qryGnProgr = nullptr;
    OMorvatOPR::LvQuery* m_qryGnDlogeCount = nullptr;
    OMorvatOPR::LvQuery* m_qryUpdGnDloge = nullptr;
    OMorvatOPR::LvQuery* m_qryGnDlogeIns = nullptr;
    OMorvatOPR::LvQuery* m_qryInsGnDloge = nullptr;
    direct::Query* m_qryInsGnDlogeCache = nullptr;
    OMorvatOPR::LvDatabase* m_dbGnLibre = nullptr;
    OMorvatOPR::LvQuery* m_qryTemporal = nullptr;
    OMorvatOPR::LvClientDataSet* m_qryPais = nullptr;
    OMorvatOPR::LvClientDataSet* m_qryDpto = nullptr;
    OMorvatOPR::LvClientDataSet* m_qryMpio = nullptr;
    OMorvatOPR::LvClientDataSet* m_qryLoca = nullptr;
    QFile gTxArcBand;
    OMorvatOPR::LvQuery* gQrTemporalB = nullptr;  // owned by DBGnLibre

    // The error report's components, made with the data module; the report
    // is bound to the local list and QryGnDloge when it is generated.
    OMorvatOPR::LvClientDataSet* crearQryGnDloge();
    report::Report crearRptErrores();
    std::int16_t empresaRptErrores(const db::DataSet& pQryGnEmpre) const;
    QString tituloRptErrores() const;
    OMorvatOPR::LvClientDataSet* m_qryGnDloge = crearQryGnDloge();
    report::Report m_rptErrores = crearRptErrores();
    report::Document m_paginasRptErrores;
};

}  // namespace UGnLibre
