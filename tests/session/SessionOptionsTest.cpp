// The option table's reading of a command line, on a small table of its own,
// and the rows every session program shares.
#include <gtest/gtest.h>

#include <functional>

#include "session/SessionOptions.h"
#include "support/Failure.h"

namespace {

using morvat::testing::failureOf;
using namespace Qt::Literals::StringLiterals;

// A table of a text, a repeatable list, a switch and a required option,
// each row noting its turn in `taken`.
struct Sample {
    QString text;
    QStringList list;
    bool on = false;
    QString required;
    QStringList taken;

    session::OptionTable table()
    {
        return {
            {.name = u"text"_s, .take = note(u"text"_s, [this](const QString& v) { text = v; })},
            {.name = u"list"_s,
             .take = note(u"list"_s, [this](const QString& v) { list << v; }),
             .repeatable = true},
            {.name = u"on"_s,
             .takesValue = false,
             .take = note(u"on"_s, [this](const QString&) { on = true; })},
            {.name = u"needed"_s,
             .take = note(u"needed"_s, [this](const QString& v) { required = v; }),
             .missing = u"Falta --needed."_s},
        };
    }

    std::function<void(const QString&)> note(const QString& row,
                                             std::function<void(const QString&)> take)
    {
        return [this, row, take](const QString& value) {
            taken << row;
            take(value);
        };
    }
};

QStringList command(const QStringList& options)
{
    return QStringList{u"program"_s} + options;
}

TEST(SessionOptions, ReadsEveryFormOfAnOptionAndTakesTheRowsInTheTablesOrder)
{
    Sample sample;
    const session::Request request = session::parseOptions(
        sample.table(), command({u"--on"_s, u"-list"_s, u"a"_s, u"--needed=x=y"_s, u"--list=-b"_s,
                                 u"--text"_s, u"--list"_s, u"--list"_s, u""_s}));

    EXPECT_EQ(request, session::Request::Run);
    EXPECT_EQ(sample.text, u"--list"_s);
    EXPECT_EQ(sample.list, (QStringList{u"a"_s, u"-b"_s, u""_s}));
    EXPECT_TRUE(sample.on);
    EXPECT_EQ(sample.required, u"x=y"_s);
    EXPECT_EQ(sample.taken,
              (QStringList{u"text"_s, u"list"_s, u"list"_s, u"list"_s, u"on"_s, u"needed"_s}));
}

TEST(SessionOptions, RefusesWhatTheTableDoesNotHoldWithOneSpanishLine)
{
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{u"--needed"_s, u"x"_s, u"--nada"_s}, u"Opción desconocida: --nada"_s},
        {{u"--needed"_s, u"x"_s, u"-nada=1"_s}, u"Opción desconocida: --nada"_s},
        {{u"--needed"_s}, u"Falta el valor de --needed"_s},
        {{u"--needed"_s, u"x"_s, u"--on=1"_s}, u"--on no lleva valor"_s},
        {{u"--needed"_s, u"x"_s, u"--text"_s, u"a"_s, u"--text=b"_s},
         u"--text se dio más de una vez"_s},
        {{u"--on"_s, u"--on"_s, u"--needed"_s, u"x"_s}, u"--on se dio más de una vez"_s},
        {{u"--text"_s, u"a"_s}, u"Falta --needed."_s},
        {{u"--needed"_s, u"x"_s, u"sobra"_s, u"otra"_s}, u"Argumento no reconocido: sobra"_s},
        {{u"--needed"_s, u"x"_s, u"-"_s}, u"Argumento no reconocido: -"_s},
        {{u"--needed"_s, u"x"_s, u"--"_s, u"--on"_s}, u"Argumento no reconocido: --on"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        Sample sample;
        EXPECT_EQ(failureOf([&] { session::parseOptions(sample.table(), command(c.arguments)); }),
                  c.message);
    }
}

TEST(SessionOptions, HelpIsAnsweredBeforeAnyRowIsTakenButNotOverAnUnknownOption)
{
    for (const QStringList& arguments :
         {QStringList{u"-h"_s}, {u"--text"_s, u"a"_s, u"--help"_s, u"sobra"_s}, {u"-help"_s}}) {
        Sample sample;
        EXPECT_EQ(session::parseOptions(sample.table(), command(arguments)),
                  session::Request::Help);
        EXPECT_TRUE(sample.taken.isEmpty());
    }
    Sample sample;
    EXPECT_EQ(failureOf([&] {
                  session::parseOptions(sample.table(), command({u"--help"_s, u"--nada"_s}));
              }),
              u"Opción desconocida: --nada"_s);
}

TEST(SessionOptions, VersionIsAnsweredBeforeAnyRowIsTakenAndHelpWinsOverIt)
{
    const struct {
        QStringList arguments;
        session::Request request;
    } cases[] = {
        {{u"--version"_s}, session::Request::Version},
        {{u"--text"_s, u"a"_s, u"-version"_s, u"sobra"_s}, session::Request::Version},
        {{u"--version"_s, u"--help"_s}, session::Request::Help},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        Sample sample;
        EXPECT_EQ(session::parseOptions(sample.table(), command(c.arguments)), c.request);
        EXPECT_TRUE(sample.taken.isEmpty());
    }
    Sample sample;
    EXPECT_EQ(
        failureOf([&] { session::parseOptions(sample.table(), command({u"--version=2"_s})); }),
        u"--version no lleva valor"_s);
}

TEST(SessionOptions, TheSharedRowsCheckTheDatabaseAndTheCompany)
{
    session::SessionOptions read;
    EXPECT_EQ(session::parseOptions(
                  session::sessionOptions(read, session::CompanyRule::Optional),
                  command({u"--db"_s, u"  vacaciones.sqlite "_s, u"--server"_s, u"equipo:5433"_s,
                           u"--user"_s, u" ana"_s, u"--company"_s, u" -7 "_s})),
              session::Request::Run);
    EXPECT_EQ(read.alias, u"vacaciones.sqlite"_s);
    EXPECT_EQ(read.server, u"equipo:5433"_s);
    EXPECT_EQ(read.user, u" ana"_s);
    EXPECT_EQ(read.company, -7);

    const struct {
        session::CompanyRule rule;
        QStringList arguments;
        QString message;  // empty: read, with no company
    } cases[] = {
        {session::CompanyRule::Optional, {u"--db"_s, u"x"_s}, {}},
        {session::CompanyRule::Optional, {u"--db"_s, u"x"_s, u"--company"_s, u" "_s}, {}},
        {session::CompanyRule::Required,
         {u"--db"_s, u"x"_s},
         u"Falta --company: el código de la empresa."_s},
        {session::CompanyRule::Required,
         {u"--db"_s, u"x"_s, u"--company"_s, u" "_s},
         u"Falta --company: el código de la empresa."_s},
        {session::CompanyRule::Optional,
         {u"--db"_s, u"x"_s, u"--company"_s, u"32768"_s},
         u"--company '32768' no es un código de empresa válido"_s},
        {session::CompanyRule::Optional,
         {u"--db"_s, u" "_s},
         u"Falta --db: la base de datos de la sesión."_s},
        {session::CompanyRule::Optional,
         {u"--db"_s, u"postgresql://ana:clave@equipo/vacaciones"_s},
         u"La contraseña no se acepta en la línea de órdenes; quítela de --db y use "
         u"MORVAT_PASSWORD_FILE o MORVAT_PASSWORD."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        session::SessionOptions options;
        EXPECT_EQ(failureOf([&] {
                      session::parseOptions(session::sessionOptions(options, c.rule),
                                            command(c.arguments));
                  }),
                  c.message);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(options.company);
        }
    }
}

// The application server: --server over the environment's, neither for the
// server in this process.
TEST(SessionOptionsTest, ApplicationServerComesFromTheOptionElseTheEnvironment)
{
    const QByteArray saved = qgetenv("MORVAT_SERVER");
    const bool wasSet = qEnvironmentVariableIsSet("MORVAT_SERVER");
    session::SessionOptions options;
    qunsetenv("MORVAT_SERVER");
    EXPECT_EQ(session::applicationServer(options), QString());
    qputenv("MORVAT_SERVER", " servidor2:50051 ");
    EXPECT_EQ(session::applicationServer(options), u"servidor2:50051"_s);
    options.server = u"servidor1:50051,servidor2:50051"_s;
    EXPECT_EQ(session::applicationServer(options), u"servidor1:50051,servidor2:50051"_s);
    if (wasSet)
        qputenv("MORVAT_SERVER", saved);
    else
        qunsetenv("MORVAT_SERVER");
}

}  // namespace
