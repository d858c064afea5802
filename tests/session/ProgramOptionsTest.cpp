// morvat-host and morvat-pvaca read the session's options alike: the same
// names, the same checks, the same messages.
#include <gtest/gtest.h>

#include <functional>

#include "batch/BatchOptions.h"
#include "host/HostOptions.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// What a program's parser made of a command line: its session options, or
// the reason it refused them.
struct Reading {
    std::optional<session::SessionOptions> options;
    QString error;
};

template <typename Options>
Reading readingOf(std::optional<Options> (*parse)(const QStringList&, QString&),
                  const QStringList& arguments)
{
    Reading reading;
    if (const std::optional<Options> options = parse(arguments, reading.error))
        reading.options = *options;
    return reading;
}

const struct Program {
    const char* name;
    std::function<Reading(const QStringList&)> read;
} kPrograms[] = {
    {"morvat-host",
     [](const QStringList& options) {
         return readingOf(host::parseHostOptions, QStringList{u"morvat-host"_s} + options);
     }},
    {"morvat-pvaca",
     [](const QStringList& options) {
         return readingOf(batch::parseBatchOptions, QStringList{u"morvat-pvaca"_s} + options);
     }},
};

TEST(ProgramOptions, BothProgramsRefuseASessionOptionWithTheSameMessage)
{
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{u"--company"_s, u"7"_s}, u"Falta --db: la base de datos de la sesión."_s},
        {{u"--db"_s, u" "_s, u"--company"_s, u"7"_s},
         u"Falta --db: la base de datos de la sesión."_s},
        {{u"--db"_s, u"postgresql://ana:clave@equipo/vacaciones"_s, u"--company"_s, u"7"_s},
         u"La contraseña no se acepta en la línea de órdenes; quítela de --db y use "
         u"MORVAT_PASSWORD_FILE o MORVAT_PASSWORD."_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--company"_s, u"abc"_s},
         u"--company 'abc' no es un código de empresa válido"_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--company"_s, u"40000"_s},
         u"--company '40000' no es un código de empresa válido"_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--db"_s, u"b.sqlite"_s, u"--company"_s, u"7"_s},
         u"--db se dio más de una vez"_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--company"_s, u"7"_s, u"--user"_s, u"ana"_s, u"--user=eva"_s},
         u"--user se dio más de una vez"_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--company"_s, u"7"_s, u"--server"_s},
         u"Falta el valor de --server"_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--company"_s, u"7"_s, u"--nada"_s},
         u"Opción desconocida: --nada"_s},
        {{u"--db"_s, u"a.sqlite"_s, u"--company"_s, u"7"_s, u"sobra"_s},
         u"Argumento no reconocido: sobra"_s},
    };
    for (const Program& program : kPrograms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(program.name + (u" "_s + c.arguments.join(u' ')).toStdString());
            const Reading reading = program.read(c.arguments);
            EXPECT_FALSE(reading.options);
            EXPECT_EQ(reading.error, c.message);
        }
    }
}

TEST(ProgramOptions, BothProgramsReadTheSessionOptionsAlike)
{
    const QStringList arguments{u"-db"_s,
                                u" postgresql://ana@equipo/vacaciones "_s,
                                u"--server=equipo:5433"_s,
                                u"--user"_s,
                                u"eva"_s,
                                u"--company"_s,
                                u" 007"_s};
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const Reading reading = program.read(arguments);
        ASSERT_TRUE(reading.options) << reading.error.toStdString();
        EXPECT_EQ(reading.options->alias, u"postgresql://ana@equipo/vacaciones"_s);
        EXPECT_EQ(reading.options->server, u"equipo:5433"_s);
        EXPECT_EQ(reading.options->user, u"eva"_s);
        EXPECT_EQ(reading.options->company, 7);
    }
}

TEST(ProgramOptions, OnlyTheBatchJobNeedsACompany)
{
    const QStringList arguments{u"program"_s, u"--db"_s, u"a.sqlite"_s};
    const Reading hostReading = readingOf(host::parseHostOptions, arguments);
    ASSERT_TRUE(hostReading.options) << hostReading.error.toStdString();
    EXPECT_FALSE(hostReading.options->company);
    EXPECT_EQ(readingOf(batch::parseBatchOptions, arguments).error,
              u"Falta --company: el código de la empresa."_s);
}

}  // namespace
