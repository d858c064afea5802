/*
 * Checks how ini text is parsed, looked up and defaulted, and how the path of the ini file is
 * chosen from the environment. The fixture writes raw bytes to a file in a temporary directory,
 * and the reader tests build an IniFile on a path in that directory and query it. The path test
 * needs no file: for each table row it sets or clears two environment variables and compares the
 * resulting path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "rtl/Exception.h"
#include "rtl/IniFile.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Takes bytes rather than a QString so that a test decides the encoding, the byte order mark
    // and the line ends. A failed open is recorded but does not stop the test. The QFile
    // destructor closes the file, so the contents are flushed before the caller opens the returned
    // path.
    QString write(const QByteArray& contents)
    {
        const QString path = m_dir.filePath(QStringLiteral("Textos.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        return path;
    }

    // Deletes the directory when the fixture is destroyed. googletest builds a new fixture for
    // each test, so no file is carried over to the next one.
    QTemporaryDir m_dir;
};

// Mixes a byte order mark, a key before the first section, comment lines, a line without an equals
// sign, a repeated key and a section that comes back later. The first Formato wins over both
// repeats, yet Otra from the second block is still found, so blocks of the same name are merged.
const QByteArray kSample =
    "\xEF\xBB\xBF"
    "huerfana=sin seccion\r\n"
    "; comentario\r\n"
    "[FormatoFechaServidor]\r\n"
    "  Formato = 'yyyy-mm-dd' \r\n"
    "# otro comentario\r\n"
    "linea sin igual\r\n"
    "Formato=repetida\r\n"
    "Vacia=\r\n"
    "Igualdad=a=b\r\n"
    "[ version ]\n"
    "MSSQL=2019\n"
    "Negativo= -7 \n"
    "Hexa=$1F\n"
    "Texto=abc\n"
    "Grande=99999999999\n"
    "Decimal=12,5\n"
    "[FormatoFechaServidor]\n"
    "Otra=ñandú\n"
    "Formato=tercera\n";

}  // namespace

TEST_F(IniFileTest, ReadsStringsWithoutRegardToCase)
{
    const rtl::IniFile ini(write(kSample));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Blanks around a value are dropped but quotes are kept. The value starts after the first
    // equals sign, so Igualdad gives "a=b". Vacia exists, so its empty value is returned instead
    // of the default.
    const Case cases[] = {
        {"FormatoFechaServidor", "Formato", "'yyyy-mm-dd'"},
        {"FORMATOFECHASERVIDOR", "formato", "'yyyy-mm-dd'"},
        {"formatofechaservidor", "Vacia", ""},
        {"FormatoFechaServidor", "Igualdad", "a=b"},
        {"FormatoFechaServidor", "Otra", "ñandú"},
        {"VERSION", "mssql", "2019"},
        {"Version", "Formato", "(def)"},
        {"", "huerfana", "(def)"},
        {"FormatoFechaServidor", "linea sin igual", "(def)"},
        {"FormatoFechaServidor", "; comentario", "(def)"},
        {"Ausente", "Formato", "(def)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                 QStringLiteral("(def)")),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_TRUE(ini.readString(QStringLiteral("Ausente"), QStringLiteral("x")).isNull());
    EXPECT_TRUE(ini.hasSection(QStringLiteral("version")));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("FORMATOFECHASERVIDOR")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("Ausente")));
    EXPECT_EQ(ini.path(), m_dir.filePath(QStringLiteral("Textos.ini")));
}

TEST_F(IniFileTest, ReadsIntegersOrTheDefault)
{
    const rtl::IniFile ini(write(kSample));
    struct Case {
        const char* key;
        int expected;
    };
    // $1F is read as hexadecimal, 16 + 15 = 31. Plain text, a number too big for int and a decimal
    // give the default 65, as a missing key does.
    const Case cases[] = {
        {"MSSQL", 2019}, {"Negativo", -7}, {"Hexa", 31},    {"Texto", 65},
        {"Grande", 65},  {"Decimal", 65},  {"Ausente", 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readInteger(QStringLiteral("VERSION"), QString::fromUtf8(c.key), 65),
                  c.expected);
    }
}

TEST_F(IniFileTest, ReadsLatinOneWhenTheFileIsNotUtf8)
{
    // The byte F1 followed by "o" is not valid UTF-8; in Latin-1 it is "ñ".
    const rtl::IniFile ini(write("[Textos]\nTitulo=A\xF1o\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("textos"), QStringLiteral("titulo")),
              QStringLiteral("Año"));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    const rtl::IniFile ini(m_dir.filePath(QStringLiteral("no-existe.ini")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("VERSION")));
    EXPECT_EQ(
        ini.readString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65")),
        QStringLiteral("65"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), 65), 65);
}

TEST_F(IniFileTest, UnreadableFileRaisesNamingThePath)
{
    // A directory is present under that path but cannot be opened for reading as a file. This
    // separates a failed read, which raises, from a missing file, which reads as empty.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("carpeta.ini")));
    const QString path = m_dir.filePath(QStringLiteral("carpeta.ini"));
    try {
        rtl::IniFile ini(path);
        FAIL() << "no exception";
    } catch (const rtl::EInOutError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
}

namespace {

// Sets or clears an environment variable for its lifetime.
class ScopedEnv {
public:
    // m_saved is initialised before the body changes the variable, so it holds the old value.
    // nullopt means unset, which is not the same as set to an empty text.
    ScopedEnv(const char* name, std::optional<QString> value)
        : m_name(name),
          m_saved(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                  : std::nullopt)
    {
        set(value ? std::optional<QByteArray>(value->toLocal8Bit()) : std::nullopt);
    }
    ~ScopedEnv() { set(m_saved); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    // Not copied: the name must outlive the object, as the string literals used here do.
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

}  // namespace

TEST(TextosIniPath, EnvironmentThenXdgThenHome)
{
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        std::optional<QString> explicitPath, configHome;
        QString expected;
    };
    // An empty explicit path counts as not set, and a relative XDG_CONFIG_HOME is passed over, so
    // both rows fall through to the next choice.
    const Case cases[] = {
        {"explicit", QStringLiteral("/srv/morvat/Textos.ini"), QStringLiteral("/tmp/xdg"),
         QStringLiteral("/srv/morvat/Textos.ini")},
        {"xdg", std::nullopt, QStringLiteral("/tmp/xdg"),
         QStringLiteral("/tmp/xdg/morvat/Textos.ini")},
        {"empty explicit", QString(), QStringLiteral("/tmp/xdg"),
         QStringLiteral("/tmp/xdg/morvat/Textos.ini")},
        {"home", std::nullopt, std::nullopt, home + QStringLiteral("/.config/morvat/Textos.ini")},
        {"relative xdg", std::nullopt, QStringLiteral("config"),
         home + QStringLiteral("/.config/morvat/Textos.ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that both variables are restored before the next row.
        // Clearing matters too, since the surrounding session may have set them.
        const ScopedEnv explicitPath("MORVAT_TEXTOS_INI", c.explicitPath);
        const ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(rtl::TextosIniPath(), c.expected);
    }
}
