#include "appserver/MNmPvaca/SeedCommand.h"

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "appserver/MNmPvaca/HolidayFile.h"
#include "appserver/MNmPvaca/HolidayImport.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "session/Password.h"

namespace appserver {
namespace {

constexpr QStringView kUsage =
    u"Uso: morvat-seed --db RUTA_O_URI [--user USUARIO] --companies N --contracts N "
    u"[--seed N] [--as-of AAAA-MM-DD]\n"
    u"     morvat-seed --db RUTA_O_URI [--user USUARIO] --holidays ARCHIVO.ics --company N "
    u"--calendar C[,C...]";
constexpr QStringView kHelp =
    u"\n"
    u"Escribe datos de demostración deterministas en una base SQLite o PostgreSQL vacía, o\n"
    u"marca como festivos (TIP_DIAS \"F\", IND_LABO \"N\") en los calendarios de una empresa\n"
    u"los eventos de día completo de un archivo iCalendar, los periódicos en cada año del\n"
    u"calendario, todos en una transacción.\n"
    u"\n"
    u"  --db RUTA_O_URI     Base de datos: archivo SQLite, URI postgresql:// (sin\n"
    u"                      contraseña) o nombre de base PostgreSQL.\n"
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
constexpr QStringView kOptions[] = {u"--db",        u"--user",    u"--companies",
                                    u"--contracts", u"--seed",    u"--as-of",
                                    u"--holidays",  u"--company", u"--calendar"};
constexpr QStringView kSeedOnly[] = {u"--companies", u"--contracts", u"--seed", u"--as-of"};
constexpr QStringView kHolidaysOnly[] = {u"--company", u"--calendar"};

struct HolidayRequest {
    QString file;
    int company = 0;
    std::vector<int> calendars;
};

struct Invocation {
    QString alias;
    QString user;  // empty: session::logIn()'s default
    SeedOptions options;
    std::optional<HolidayRequest> holidays;  // set: import them instead of seeding
};

[[noreturn]] void badArgument(const QString& message)
{
    throw rtl::EConvertError(message);
}

std::map<QString, QString> optionValues(const QStringList& arguments)
{
    std::map<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        const qsizetype equals = name.indexOf(u'=');
        if (equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            badArgument(QStringLiteral("Falta el valor de la opción %1.").arg(name));
        }
        if (std::find(std::begin(kOptions), std::end(kOptions), QStringView(name)) ==
            std::end(kOptions)) {
            badArgument(QStringLiteral("Opción desconocida: %1.").arg(name));
        }
        if (!values.emplace(name, value).second)
            badArgument(QStringLiteral("La opción %1 se indicó dos veces.").arg(name));
    }
    return values;
}

QString required(const std::map<QString, QString>& values, const QString& name)
{
    const auto found = values.find(name);
    if (found == values.end())
        badArgument(QStringLiteral("Falta la opción %1.").arg(name));
    return found->second;
}

int wholeNumber(const QString& name, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        badArgument(QStringLiteral("El valor de %1 no es un número entero: %2.").arg(name, text));
    return value;
}

void refuseAny(const std::map<QString, QString>& values, std::span<const QStringView> names,
               QStringView reason)
{
    for (QStringView name : names) {
        if (values.contains(name.toString()))
            badArgument(QStringLiteral("La opción %1 %2.").arg(name, reason));
    }
}

int positiveNumber(const QString& name, const QString& text)
{
    const int value = wholeNumber(name, text);
    if (value <= 0)
        badArgument(QStringLiteral("El valor de %1 debe ser mayor que 0: %2.").arg(name, text));
    return value;
}

HolidayRequest holidayRequest(const std::map<QString, QString>& values)
{
    refuseAny(values, kSeedOnly, u"no se usa con --holidays");
    HolidayRequest request;
    request.file = required(values, QStringLiteral("--holidays"));
    request.company =
        positiveNumber(QStringLiteral("--company"), required(values, QStringLiteral("--company")));
    for (const QString& calendar : required(values, QStringLiteral("--calendar")).split(u',')) {
        const int type = positiveNumber(QStringLiteral("--calendar"), calendar.trimmed());
        if (std::find(request.calendars.begin(), request.calendars.end(), type) ==
            request.calendars.end())
            request.calendars.push_back(type);
    }
    return request;
}

Invocation parse(const QStringList& arguments)
{
    const auto values = optionValues(arguments);
    Invocation invocation;
    invocation.alias = required(values, QStringLiteral("--db"));
    if (const auto user = values.find(QStringLiteral("--user")); user != values.end())
        invocation.user = user->second;
    if (values.contains(QStringLiteral("--holidays"))) {
        invocation.holidays = holidayRequest(values);
        return invocation;
    }
    refuseAny(values, kHolidaysOnly, u"solo se usa con --holidays");
    invocation.options.companies =
        wholeNumber(QStringLiteral("--companies"), required(values, QStringLiteral("--companies")));
    invocation.options.contracts =
        wholeNumber(QStringLiteral("--contracts"), required(values, QStringLiteral("--contracts")));
    if (const auto seed = values.find(QStringLiteral("--seed")); seed != values.end()) {
        bool ok = false;
        invocation.options.seed = seed->second.toULongLong(&ok);
        if (!ok)
            badArgument(QStringLiteral("El valor de --seed no es un número natural: %1.")
                            .arg(seed->second));
    }
    if (const auto asOf = values.find(QStringLiteral("--as-of")); asOf != values.end()) {
        invocation.options.asOf = QDate::fromString(asOf->second, Qt::ISODate);
        if (!invocation.options.asOf.isValid())
            badArgument(QStringLiteral("La fecha de --as-of no es una fecha AAAA-MM-DD: %1.")
                            .arg(asOf->second));
    }
    return invocation;
}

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

// The import changes an existing database only: a SQLite path that names no
// file is refused rather than created empty. Its audit user is the login's.
int importHolidayFile(const Invocation& invocation, QTextStream& out, QTextStream& err)
{
    const HolidayRequest& request = *invocation.holidays;
    std::optional<direct::ConnectionSpec> spec;
    session::SessionLogin login;
    try {
        login = session::logIn(invocation.alias, {}, invocation.user, false);
        spec = direct::ConnectionSpec::parse(invocation.alias, {}, login.user, login.password);
    } catch (const rtl::Exception& error) {
        err << error.message() << Qt::endl << kUsage.toString() << Qt::endl;
        return 2;
    }
    QString connection;
    try {
        const HolidayFile file = HolidayFile::read(request.file);
        session::existingDatabase(invocation.alias, {}, login.user);
        QSqlDatabase db = spec->open(QStringLiteral("morvat-seed"));
        connection = db.connectionName();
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
    QSqlDatabase::removeDatabase(connection);
    return 0;
}

}  // namespace

int runSeedCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.contains(u"--help") || arguments.contains(u"-h")) {
        out << kUsage.toString() << Qt::endl << kHelp.toString() << Qt::flush;
        return 0;
    }
    if (arguments.contains(u"--version")) {
        out << "morvat-seed " MORVAT_VERSION << Qt::endl;
        return 0;
    }
    std::optional<Invocation> invocation;
    std::optional<Seeder> seeder;
    std::optional<direct::ConnectionSpec> spec;
    try {
        invocation = parse(arguments);
    } catch (const rtl::Exception& error) {
        err << error.message() << Qt::endl << kUsage.toString() << Qt::endl;
        return 2;
    }
    if (invocation->holidays)
        return importHolidayFile(*invocation, out, err);
    try {
        seeder.emplace(invocation->options);
        spec = direct::ConnectionSpec::parse(invocation->alias);
        // A SQLite file has no login.
        if (spec->driver() == direct::ConnectionSpec::Driver::PostgreSql) {
            const session::SessionLogin login =
                session::logIn(invocation->alias, {}, invocation->user, false);
            spec = direct::ConnectionSpec::parse(invocation->alias, {}, login.user, login.password);
        }
    } catch (const rtl::Exception& error) {
        err << error.message() << Qt::endl << kUsage.toString() << Qt::endl;
        return 2;
    }

    QString connection;
    try {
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
    QSqlDatabase::removeDatabase(connection);
    return 0;
}

}  // namespace appserver
