/*
 * Reads a command line, decides which of two jobs it asks for and runs that job on one database
 * connection. The option rows write straight into an Invocation and note which options were given;
 * checkForm then uses that record to refuse mixed or incomplete forms. Each job works in two
 * stages: errors raised before the connection is opened count as bad arguments and return 2 with
 * the usage, later ones return 1. The connection's name is kept outside the second stage, so that
 * the connection can be removed once its handle is gone.
 */
#include "appserver/MNmPvaca/SeedCommand.h"

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <algorithm>
#include <optional>
#include <vector>

#include "appserver/MNmPvaca/HolidayFile.h"
#include "appserver/MNmPvaca/HolidayImport.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "session/Password.h"
#include "session/SessionOptions.h"

using namespace Qt::Literals::StringLiterals;

namespace appserver {
namespace {

// Printed to the error stream under the reason when arguments are refused, and to the output
// stream above kHelp when help is asked for.
constexpr QStringView kUsage =
    u"Uso: morvat-seed --db RUTA_O_URI [--server SERVIDOR] [--user USUARIO] --companies N "
    u"--contracts N [--seed N] [--as-of AAAA-MM-DD]\n"
    u"     morvat-seed --db RUTA_O_URI [--server SERVIDOR] [--user USUARIO] --holidays "
    u"ARCHIVO.ics --company N --calendar C[,C...]";
constexpr QStringView kHelp =
    u"\n"
    u"Escribe datos de demostración deterministas en una base SQLite o PostgreSQL vacía, o\n"
    u"marca como festivos (TIP_DIAS \"F\", IND_LABO \"N\") en los calendarios de una empresa\n"
    u"los eventos de día completo de un archivo iCalendar, los periódicos en cada año del\n"
    u"calendario, todos en una transacción.\n"
    u"\n"
    u"  --db RUTA_O_URI     Base de datos: archivo SQLite, URI postgresql:// (sin\n"
    u"                      contraseña) o nombre de base PostgreSQL.\n"
    u"  --server SERVIDOR   Servidor PostgreSQL (equipo[:puerto]).\n"
    u"  --user USUARIO      Usuario de la base de datos.\n"
    u"  --companies N       Empresas de demostración.\n"
    u"  --contracts N       Contratos en total, repartidos entre las empresas.\n"
    u"  --seed N            Semilla de los datos (por omisión 1).\n"
    u"  --as-of AAAA-MM-DD  Fecha de referencia de los datos (por omisión 2025-06-30).\n"
    u"  --holidays ARCHIVO  Archivo iCalendar (RFC 5545) de días festivos.\n"
    u"  --company N         Empresa cuyos calendarios se marcan.\n"
    u"  --calendar C[,C...] Tipos de calendario (COD_TIPC) que se marcan.\n"
    u"  -h, --help          Muestra esta ayuda.\n"
    u"  --version           Muestra la versión.\n"
    u"\n"
    u"Estado de salida: 0 escrito, 1 no se pudo abrir o escribir la base de datos o el archivo\n"
    u"no sirve (no se cambió nada), 2 una opción no es válida.\n";

// What the import form needs. The file and the calendars come from their own option rows; company
// stays 0 until checkForm copies it from the session's options.
struct HolidayRequest {
    QString file;
    int company = 0;
    std::vector<int> calendars;
};

// The option rows keep references to these members while the command line is parsed, so the object
// must stay where it is from building the table until parsing ends.
struct Invocation {
    session::SessionOptions session;
    SeedOptions options;
    HolidayRequest holidays;
    // The options of one form only that were given, which the other refuses.
    QStringList given;

    // The form is chosen by the presence of the option and not by its value, so an empty file name
    // still selects the import.
    bool importsHolidays() const { return given.contains(u"holidays"_s); }
};

// Ends the parse from inside an option's reader; runSeedCommand catches the exception and turns it
// into status 2 with the usage.
[[noreturn]] void badArgument(const QString& message)
{
    throw rtl::EConvertError(message);
}

// Text that is no number and a number beyond the range of int get the same message, so 3000000000
// is refused here. Zero and negative values pass: the ranges of --companies and --contracts are
// checked later by the constructor of Seeder.
int wholeNumber(const QString& name, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        badArgument(u"El valor de --%1 no es un número entero: %2."_s.arg(name, text));
    return value;
}

// Kept apart from the parsing because the company reaches checkForm already as a number, while the
// calendar types arrive as text through positiveNumber.
int positive(const QString& name, int value)
{
    if (value <= 0)
        badArgument(u"El valor de --%1 debe ser mayor que 0: %2."_s.arg(name).arg(value));
    return value;
}

int positiveNumber(const QString& name, const QString& text)
{
    return positive(name, wholeNumber(name, text));
}

// The seed takes the full unsigned 64-bit range, so this cannot share wholeNumber, which stops at
// int.
std::uint64_t naturalNumber(const QString& name, const QString& text)
{
    bool ok = false;
    const std::uint64_t value = text.toULongLong(&ok);
    if (!ok)
        badArgument(u"El valor de --%1 no es un número natural: %2."_s.arg(name, text));
    return value;
}

// A well-formed text that names no real day, such as 2025-02-30, gives an invalid QDate and is
// refused too.
QDate isoDate(const QString& name, const QString& text)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        badArgument(u"La fecha de --%1 no es una fecha AAAA-MM-DD: %2."_s.arg(name, text));
    return day;
}

// The calendar types of "C[,C...]", each once, in the order given.
std::vector<int> calendarTypes(const QString& name, const QString& text)
{
    std::vector<int> types;
    // split keeps empty pieces, so "1,,2" or a trailing comma reaches wholeNumber as an empty text
    // and is refused. Blanks around a piece are dropped.
    for (const QString& calendar : text.split(u',')) {
        const int type = positiveNumber(name, calendar.trimmed());
        // A repeated type is skipped without an error: "2, 1,2" gives 2 and 1.
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    return types;
}

// Has the signature of the other readers, so that a plain text option can go through formOption as
// well.
QString asGiven(const QString&, const QString& text)
{
    return text;
}

// A row of one of the two forms: noted as given, its value read by `read`
// (which is told the option's name for its messages) into `target`.
template <typename Value, typename Read>
session::Option formOption(const QString& name, Invocation& into, Value& target, Read read)
{
    // The lambda runs after this function has returned, so it holds its own copy of the name,
    // while the invocation and the target are references to the caller's object. When read raises,
    // the target keeps the value it had.
    return {.name = name, .take = [name, &into, &target, read](const QString& value) {
                into.given << name;
                target = read(name, value);
            }};
}

// The session's rows (the holiday import's company is the session's), then
// the two forms' own, writing into `into`, which must outlive the table.
session::OptionTable optionTable(Invocation& into)
{
    SeedOptions& seed = into.options;
    HolidayRequest& holidays = into.holidays;
    // The company is optional for the session because the demo form does not take one; checkForm
    // demands it when holidays are imported.
    return session::sessionOptions(into.session, session::CompanyRule::Optional) +
           session::OptionTable{
               formOption(u"companies"_s, into, seed.companies, wholeNumber),
               formOption(u"contracts"_s, into, seed.contracts, wholeNumber),
               formOption(u"seed"_s, into, seed.seed, naturalNumber),
               formOption(u"as-of"_s, into, seed.asOf, isoDate),
               formOption(u"holidays"_s, into, holidays.file, asGiven),
               formOption(u"calendar"_s, into, holidays.calendars, calendarTypes),
           };
}

// Refuses the options of the other form and asks for the missing ones of
// the form `invocation` is of.
void checkForm(Invocation& invocation)
{
    const bool holidays = invocation.importsHolidays();
    QStringList given = invocation.given;
    // The session's own row reads --company and does not note it in `given`, so it is added here,
    // to a local copy, to let both loops below treat it like the other options.
    if (invocation.session.company)
        given << u"company"_s;
    const QStringList others =
        holidays ? QStringList{u"companies"_s, u"contracts"_s, u"seed"_s, u"as-of"_s}
                 : QStringList{u"company"_s, u"calendar"_s};
    // Options of the other form are refused before missing ones are asked for: with "--holidays
    // f.ics --seed 2" the user reads that --seed does not belong there, not that --company is
    // missing.
    for (const QString& name : others) {
        if (given.contains(name))
            badArgument(holidays ? u"La opción --%1 no se usa con --holidays."_s.arg(name)
                                 : u"La opción --%1 solo se usa con --holidays."_s.arg(name));
    }
    const QStringList required = holidays ? QStringList{u"company"_s, u"calendar"_s}
                                          : QStringList{u"companies"_s, u"contracts"_s};
    for (const QString& name : required) {
        if (!given.contains(name))
            badArgument(u"Falta la opción --%1."_s.arg(name));
    }
    // The loop above has raised if the company was missing, so the optional holds a value here.
    // Zero and negative companies are refused at this point.
    if (holidays)
        invocation.holidays.company = positive(u"company"_s, *invocation.session.company);
}

// One decimal with a decimal comma, as the Spanish messages need: 12345 ms gives "12,3".
QString seconds(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1).replace(u'.', u',');
}

QString listed(const std::vector<int>& numbers)
{
    QStringList texts;
    for (int number : numbers)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

// What a command line that cannot be run gets: the reason and the usage.
int refuseArguments(const rtl::Exception& error, QTextStream& err)
{
    err << error.message() << Qt::endl << kUsage.toString() << Qt::endl;
    return 2;
}

// Both jobs log in through here. It may raise, so it is called in the first stage, where a failure
// still counts as a bad command line.
session::SessionLogin logInTo(const session::SessionOptions& options)
{
    return session::logIn(options.alias, options.server, options.user, false);
}

// The database of `options`, reached with `login`.
direct::ConnectionSpec databaseOf(const session::SessionOptions& options,
                                  const session::SessionLogin& login = {})
{
    return direct::ConnectionSpec::parse(options.alias, options.server, login.user, login.password);
}

// The import changes an existing database only: a SQLite path that names no
// file is refused rather than created empty. Its audit user is the login's.
int importHolidayFile(const Invocation& invocation, QTextStream& out, QTextStream& err)
{
    const session::SessionOptions& options = invocation.session;
    const HolidayRequest& request = invocation.holidays;
    std::optional<direct::ConnectionSpec> spec;
    session::SessionLogin login;
    // First stage: nothing has been opened yet, so a failed login or an unusable alias returns 2
    // with the usage.
    try {
        login = logInTo(options);
        spec = databaseOf(options, login);
    } catch (const rtl::Exception& error) {
        return refuseArguments(error, err);
    }
    // Stays empty until the database is open, which tells the handler below whether there is a
    // connection to remove.
    QString connection;
    try {
        // The file is read before the database is opened, so one that cannot be used is refused
        // without a connection being made.
        const HolidayFile file = HolidayFile::read(request.file);
        // Must come before open(), because opening a SQLite path that does not exist would create
        // the file.
        session::existingDatabase(options.alias, options.server, login.user);
        QSqlDatabase db = spec->open(QStringLiteral("morvat-seed"));
        connection = db.connectionName();
        // The audit user is cut to eight characters, so "administrador" is recorded as "administ".
        const HolidayImportSummary summary =
            importHolidays(db, file, request.company, request.calendars, login.user.left(8));
        db.close();
        out << QStringLiteral(
                   "Festivos de %1 en los calendarios %2 de la empresa %3: %4 días "
                   "marcados como festivos, %5 ya lo eran.")
                   .arg(request.file, listed(request.calendars))
                   .arg(request.company)
                   .arg(summary.changed)
                   .arg(summary.alreadyHolidays)
            << Qt::endl;
    } catch (const rtl::Exception& error) {
        err << error.message() << QStringLiteral(" No se cambió nada.") << Qt::endl;
        if (!connection.isEmpty())
            QSqlDatabase::removeDatabase(connection);
        return 1;
    }
    // Qt wants no QSqlDatabase handle alive when its connection is removed. The handle `db` lives
    // inside the try block, so it is gone both here and in the handler.
    QSqlDatabase::removeDatabase(connection);
    return 0;
}

int writeDemoData(const Invocation& invocation, QTextStream& out, QTextStream& err)
{
    const session::SessionOptions& options = invocation.session;
    std::optional<Seeder> seeder;
    std::optional<direct::ConnectionSpec> spec;
    try {
        // The constructor of Seeder checks the counts and the reference day. Building it in this
        // stage makes a value out of range a bad argument, status 2, found before any login.
        seeder.emplace(invocation.options);
        // Parsed first without a login, just to learn the driver; for PostgreSQL the specification
        // is then parsed again with the user and password.
        spec = databaseOf(options);
        // A SQLite file has no login.
        if (spec->driver() == direct::ConnectionSpec::Driver::PostgreSql)
            spec = databaseOf(options, logInTo(options));
    } catch (const rtl::Exception& error) {
        return refuseArguments(error, err);
    }

    QString connection;
    try {
        // The time reported covers opening the database, creating the schema and loading the rows,
        // but not the login.
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase db = spec->open(QStringLiteral("morvat-seed"));
        connection = db.connectionName();
        const SeedSummary summary = seeder->run(db);
        db.close();
        out << QStringLiteral(
                   "Datos de demostración escritos en %1: %2 empresas, %3 empleados, %4 "
                   "contratos, %5 períodos causados, %6 aplazamientos y %7 días de "
                   "calendario (%8 s).")
                   .arg(spec->describe())
                   .arg(summary.companies)
                   .arg(summary.employees)
                   .arg(summary.contracts)
                   .arg(summary.periods)
                   .arg(summary.deferrals)
                   .arg(summary.calendarDays)
                   .arg(seconds(timer.elapsed()))
            << Qt::endl;
    } catch (const rtl::Exception& error) {
        err << error.message() << Qt::endl;
        if (!connection.isEmpty())
            QSqlDatabase::removeDatabase(connection);
        return 1;
    }
    // As in importHolidayFile, the handle was destroyed with the try block, so the connection can
    // be removed now.
    QSqlDatabase::removeDatabase(connection);
    return 0;
}

}  // namespace

int runSeedCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Invocation invocation;
    session::Request request = session::Request::Run;
    try {
        // The parser gets the program name as the first element, which the caller has left out.
        request = session::parseOptions(optionTable(invocation),
                                        QStringList{u"morvat-seed"_s} + arguments);
        // Help and version requests skip the check of the form, so "--help" alone does not
        // complain about missing options.
        if (request == session::Request::Run)
            checkForm(invocation);
    } catch (const rtl::Exception& error) {
        return refuseArguments(error, err);
    }
    switch (request) {
        case session::Request::Help:
            out << kUsage.toString() << Qt::endl << kHelp.toString() << Qt::flush;
            return 0;
        case session::Request::Version:
            // MORVAT_VERSION has to be a string literal, since it is joined to the text before it
            // when compiling.
            out << "morvat-seed " MORVAT_VERSION << Qt::endl;
            return 0;
        case session::Request::Run:
            break;
    }
    return invocation.importsHolidays() ? importHolidayFile(invocation, out, err)
                                        : writeDemoData(invocation, out, err);
}

}  // namespace appserver
