/*
 * Reads a command line against a table of options and fills in a SessionOptions. parseOptions()
 * works in two passes: read() sorts the arguments into one list of values per row, then take()
 * checks each row's count and hands its values to the row's function. Nothing is stored until the
 * whole line has been read, so a request for help or the version leaves the options untouched. The
 * table's functions hold references to their targets.
 */
#include "session/SessionOptions.h"

#include "rtl/Exception.h"
#include "session/Company.h"
#include "session/Password.h"

using namespace Qt::Literals::StringLiterals;

namespace session {

namespace {

// One argument that names an option: its name without the dashes, and the
// value joined to it with "=".
struct Named {
    QString name;
    // Unset and empty differ: "--user=" joins an empty value, while "--user" has none and takes
    // the next argument.
    std::optional<QString> joinedValue;
};

Named named(const QString& argument)
{
    Named option{argument.mid(argument.startsWith(u"--"_s) ? 2 : 1), std::nullopt};
    if (const qsizetype equals = option.name.indexOf(u'='); equals >= 0) {
        option.joinedValue = option.name.mid(equals + 1);
        option.name.truncate(equals);
    }
    return option;
}

// What an option every program answers by itself, without its table, asks
// for; nothing for any other option.
std::optional<Request> answerOf(const QString& name)
{
    if (name == u"h" || name == u"help")
        return Request::Help;
    if (name == u"version")
        return Request::Version;
    return std::nullopt;
}

// Gives the first row of that name, matching case, or -1. The index also selects the row's list in
// Reading::values.
qsizetype rowOf(const OptionTable& table, const QString& name)
{
    for (qsizetype row = 0; row < table.size(); ++row) {
        if (table[row].name == name)
            return row;
    }
    return -1;
}

[[noreturn]] void refuseValue(const QString& name)
{
    throw rtl::Exception(u"--%1 no lleva valor"_s.arg(name));
}

// The value of `option`, the argument at `at`: the one joined to it, else the
// next argument, which `at` then moves to.
QString valueOf(const Option& row, const Named& option, const QStringList& arguments, qsizetype& at)
{
    if (!row.takesValue) {
        if (option.joinedValue)
            refuseValue(option.name);
        // The empty text is still added to the row's list, so that a switch reaches its `take` and
        // a repeated one is counted.
        return {};
    }
    if (option.joinedValue)
        return *option.joinedValue;
    if (at + 1 == arguments.size())
        throw rtl::Exception(u"Falta el valor de --%1"_s.arg(option.name));
    // Takes the next argument as it stands, even one with a leading dash: after "--user --server"
    // the user is "--server". Moving `at` keeps read() from reading it again as an option.
    return arguments[++at];
}

// The values each row of `table` was given, in the order typed.
struct Reading {
    // Parallel to the table: values[i] belongs to table[i].
    QList<QStringList> values;
    std::optional<Request> answer;  // Help over Version
    QString stray;                  // the first argument that is no option
};

Reading read(const OptionTable& table, const QStringList& arguments)
{
    Reading reading;
    reading.values.resize(table.size());
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        if (argument == u"--"_s) {
            // Whatever follows the end of the options is no option either.
            if (reading.stray.isEmpty() && at + 1 < arguments.size())
                reading.stray = arguments[at + 1];
            break;
        }
        // An empty argument and a lone "-" are too short to name an option and count as stray.
        if (argument.size() < 2 || !argument.startsWith(u'-')) {
            // Only noted here, not raised, so that a "--help" further along the line can still be
            // answered.
            if (reading.stray.isEmpty())
                reading.stray = argument;
            continue;
        }
        const Named option = named(argument);
        if (const std::optional<Request> answer = answerOf(option.name)) {
            if (option.joinedValue)
                refuseValue(option.name);
            // Help is never replaced, while an unset answer or Version is: "--version --help" and
            // "--help --version" both end as Help.
            if (reading.answer != Request::Help)
                reading.answer = answer;
            continue;
        }
        const qsizetype row = rowOf(table, option.name);
        // Raised at once, so an unknown option is refused even on a line that also asks for help.
        if (row < 0)
            throw rtl::Exception(u"Opción desconocida: --%1"_s.arg(option.name));
        reading.values[row] << valueOf(table[row], option, arguments, at);
    }
    return reading;
}

void take(const Option& option, const QStringList& values)
{
    // Both counts are checked before the first value is handed over, so a row given too often
    // stores nothing. An optional row that was not given never has its function called.
    if (values.isEmpty() && !option.missing.isEmpty())
        throw rtl::Exception(option.missing);
    if (values.size() > 1 && !option.repeatable)
        throw rtl::Exception(u"--%1 se dio más de una vez"_s.arg(option.name));
    for (const QString& value : values)
        option.take(value);
}

}  // namespace

OptionTable sessionOptions(SessionOptions& into, CompanyRule company)
{
    const QString noDatabase = u"Falta --db: la base de datos de la sesión."_s;
    const QString noCompany = company == CompanyRule::Required
                                  ? u"Falta --company: el código de la empresa."_s
                                  : QString();
    // The message is captured by value because the function outlives this call; `into` is captured
    // by reference. A value of blanks only gets the same refusal as a missing --db.
    const auto database = [&into, noDatabase](const QString& value) {
        into.alias = value.trimmed();
        if (into.alias.isEmpty())
            throw rtl::Exception(noDatabase);
        requireAliasWithoutPassword(into.alias);
    };
    // A blank value counts as no company: it is refused when one is required, and otherwise leaves
    // into.company as it was.
    const auto takeCompany = [&into, noCompany](const QString& value) {
        const QString code = value.trimmed();
        if (!code.isEmpty())
            into.company = companyCode(code);
        else if (!noCompany.isEmpty())
            throw rtl::Exception(noCompany);
    };
    return {
        {.name = u"db"_s, .take = database, .missing = noDatabase},
        textOption(u"server"_s, into.server),
        textOption(u"user"_s, into.user),
        {.name = u"company"_s, .take = takeCompany, .missing = noCompany},
    };
}

QString applicationServer(const SessionOptions& options)
{
    // A --server of blanks only counts as not given and falls back to the environment.
    const QString given = options.server.trimmed();
    return given.isEmpty() ? qEnvironmentVariable("MORVAT_SERVER").trimmed() : given;
}

Option textOption(const QString& name, QString& into)
{
    return {.name = name, .take = [&into](const QString& value) { into = value; }};
}

Request parseOptions(const OptionTable& table, const QStringList& arguments)
{
    const Reading reading = read(table, arguments);
    // Answered before stray arguments and missing options are looked at, so "--help" works without
    // --db.
    if (reading.answer)
        return *reading.answer;
    if (!reading.stray.isEmpty())
        throw rtl::Exception(u"Argumento no reconocido: %1"_s.arg(reading.stray));
    for (qsizetype row = 0; row < table.size(); ++row)
        take(table[row], reading.values[row]);
    return Request::Run;
}

}  // namespace session
