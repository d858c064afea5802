#include "appserver/MNmPvaca/SeedCommand.h"

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <map>
#include <optional>

#include "appserver/MNmPvaca/Seeder.h"
#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "session/Password.h"

namespace appserver {
namespace {

constexpr QStringView kUsage =
    u"Uso: morvat-seed --db RUTA_O_URI [--user USUARIO] --companies N --contracts N "
    u"[--seed N] [--as-of AAAA-MM-DD]";
constexpr QStringView kOptions[] = {u"--db",        u"--user", u"--companies",
                                    u"--contracts", u"--seed", u"--as-of"};

struct Invocation {
    QString alias;
    QString user;  // empty: session::LogIn()'s default
    SeedOptions options;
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

Invocation parse(const QStringList& arguments)
{
    const auto values = optionValues(arguments);
    Invocation invocation;
    invocation.alias = required(values, QStringLiteral("--db"));
    if (const auto user = values.find(QStringLiteral("--user")); user != values.end())
        invocation.user = user->second;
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

}  // namespace

int runSeedCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.contains(u"--help") || arguments.contains(u"-h")) {
        out << kUsage.toString() << Qt::endl;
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
        seeder.emplace(invocation->options);
        spec = direct::ConnectionSpec::parse(invocation->alias);
        // A SQLite file has no login.
        if (spec->driver() == direct::ConnectionSpec::Driver::PostgreSql) {
            const session::SessionLogin login =
                session::LogIn(invocation->alias, {}, invocation->user, false);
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
