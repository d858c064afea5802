// The session login every program shares: who it logs in as, where the
// password comes from, and that the password does not stay readable in the
// process's environment.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

#include <pwd.h>
#include <unistd.h>

#include "session/Password.h"
#include "session/Session.h"
#include "support/BackendTest.h"
#include "support/Failure.h"
#include "support/ScopedVariable.h"

namespace {

using morvat::testing::failureOf;
using morvat::testing::ScopedVariable;
using namespace Qt::Literals::StringLiterals;

TEST(SessionLogin, WithoutUserVariablesTheAccountNameIsTheUser)
{
    const ScopedVariable morvatUser("MORVAT_USER", std::nullopt);
    const ScopedVariable user("USER", std::nullopt);
    const ScopedVariable logname("LOGNAME", std::nullopt);
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);

    EXPECT_EQ(session::loginName(), QString::fromLocal8Bit(account->pw_name));
    EXPECT_EQ(session::logIn(u"demo.sqlite"_s, {}, {}, false).user,
              QString::fromLocal8Bit(account->pw_name));
}

TEST(SessionLogin, TheUserIsTheOptionElseTheUriUserElseTheSessionUser)
{
    const ScopedVariable morvatUser("MORVAT_USER", "clerk");
    const ScopedVariable password("MORVAT_PASSWORD", "x");
    const struct {
        QString alias;
        QString option;
        QString user;
    } cases[] = {
        {u"postgresql://ana@db.example/nomina"_s, {}, u"ana"_s},
        {u"postgresql://ana@db.example/nomina"_s, u"luis"_s, u"luis"_s},
        {u"postgresql://db.example/nomina"_s, {}, u"clerk"_s},
        {u"nomina"_s, {}, u"clerk"_s},
        {u"demo.sqlite"_s, {}, u"clerk"_s},
        {u"demo.sqlite"_s, u"luis"_s, u"luis"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.alias + u" --user "_s + c.option).toStdString());
        qputenv("MORVAT_PASSWORD", "x");
        EXPECT_EQ(session::logIn(c.alias, {}, c.option, false).user, c.user);
    }
}

TEST(SessionLogin, RefusesAPasswordInTheUriAndABlankUserSayingWhatToDo)
{
    const QString inUri = failureOf(
        [] { session::logIn(u"postgresql://ana:clave@db.example/nomina"_s, {}, {}, false); });
    EXPECT_TRUE(inUri.startsWith(u"La contraseña no se acepta"_s)) << inUri.toStdString();
    EXPECT_FALSE(inUri.contains(u"clave"_s));

    const QString blank = failureOf([] { session::logIn(u"demo.sqlite"_s, {}, u"   "_s, false); });
    EXPECT_TRUE(blank.startsWith(u"No se indicó el usuario de la sesión"_s)) << blank.toStdString();
    EXPECT_TRUE(blank.contains(u"--user"_s));
    EXPECT_TRUE(blank.contains(u"MORVAT_USER"_s));
}

TEST(SessionLogin, MorvatPasswordIsGoneFromTheProcessEnvironmentOnceRead)
{
    constexpr char kMarker[] = "Marca-Secreta-7Qx4Zk";
    // The child starts anew (exec), so the variable is in its initial
    // environment block, where /proc/self/environ reads it from. The child
    // runs this test from the top again and must not set it a second time:
    // that would move the variable out of the block.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (qgetenv("MORVAT_PASSWORD") != kMarker)
        qputenv("MORVAT_PASSWORD", kMarker);
    EXPECT_EXIT(
        {
            const QString password = session::sessionPassword(true, false, u"ana"_s);
            QFile environment(u"/proc/self/environ"_s);
            const bool readable = environment.open(QIODevice::ReadOnly);
            const QByteArray block = environment.readAll();
            const bool clean = readable && !block.isEmpty() && !block.contains(kMarker) &&
                               !qEnvironmentVariableIsSet("MORVAT_PASSWORD");
            std::_Exit(password == QLatin1String(kMarker) && clean ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv("MORVAT_PASSWORD");
}

class PasswordFile : public ::testing::Test {
protected:
    QString write(const QByteArray& contents, QFile::Permissions permissions)
    {
        const QString path = m_dir.filePath(u"clave"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        EXPECT_TRUE(file.setPermissions(permissions));
        return path;
    }

    QTemporaryDir m_dir;
    const ScopedVariable m_noPassword{"MORVAT_PASSWORD", std::nullopt};
};

TEST_F(PasswordFile, AFileOnlyItsOwnerCanReadGivesItsFirstLine)
{
    const QString path =
        write("Clave con espacios \r\nsegunda línea\n", QFile::ReadOwner | QFile::WriteOwner);
    const ScopedVariable file("MORVAT_PASSWORD_FILE", path.toLocal8Bit());
    EXPECT_EQ(session::sessionPassword(true, false, u"ana"_s), u"Clave con espacios "_s);
}

TEST_F(PasswordFile, AFileOthersCanReachOrThatIsMissingIsRefused)
{
    const struct {
        const char* what;
        QFile::Permissions permissions;
        const char16_t* message;
    } cases[] = {
        {"group may read", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup,
         u"(permisos 640)"},
        {"others may read", QFile::ReadOwner | QFile::ReadOther, u"(permisos 404)"},
        {"group may write", QFile::ReadOwner | QFile::WriteGroup, u"(permisos 420)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write("Secreto-99\n", c.permissions);
        const ScopedVariable file("MORVAT_PASSWORD_FILE", path.toLocal8Bit());
        const QString refusal = failureOf([] { session::sessionPassword(true, false, u"ana"_s); });
        EXPECT_TRUE(refusal.contains(QString::fromUtf16(c.message))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(u"chmod 600 "_s + path)) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(u"Secreto-99"_s));
        QFile::remove(path);
    }
    const QString missing = m_dir.filePath(u"no-existe"_s);
    const ScopedVariable file("MORVAT_PASSWORD_FILE", missing.toLocal8Bit());
    const QString refusal = failureOf([] { session::sessionPassword(true, false, u"ana"_s); });
    EXPECT_TRUE(refusal.startsWith(u"No se pudo leer el archivo de contraseña "_s + missing))
        << refusal.toStdString();
}

// A session of the demo database, whose companies are 1 to 3.
class OpenSession : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &morvat::testing::demoSeed(); }

    session::SessionOptions options(std::optional<int> company) const
    {
        session::SessionOptions options;
        options.alias = testDatabase().alias();
        options.user = isPostgreSql() ? testDatabase().user() : u"clerk"_s;
        options.company = company;
        return options;
    }

    // The login opens with the database's password, as a user's environment
    // gives it, read anew for each session.
    session::SessionLogin open(const session::SessionOptions& options) const
    {
        const ScopedVariable password("MORVAT_PASSWORD", testDatabase().password().toUtf8());
        return session::openSession(options, false);
    }
};

TEST_P(OpenSession, LogsInWithOrWithoutACompanyTheDatabaseHolds)
{
    for (const std::optional<int> company : {std::optional<int>(), std::optional<int>(3)}) {
        const session::SessionLogin login = open(options(company));
        EXPECT_EQ(login.user, options(company).user);
        EXPECT_EQ(login.password, testDatabase().password());
    }
}

TEST_P(OpenSession, RefusesACompanyTheDatabaseDoesNotHold)
{
    EXPECT_EQ(failureOf([&] { open(options(9)); }),
              u"No existe la empresa 9 en la base de datos."_s);
}

MORVAT_INSTANTIATE_BACKENDS(OpenSession);

TEST(OpenSessionOfAFile, RefusesAMissingSqliteFileWithoutMakingIt)
{
    const QTemporaryDir dir;
    session::SessionOptions missing;
    missing.alias = dir.filePath(u"no-existe.sqlite"_s);
    missing.user = u"clerk"_s;
    missing.company = 3;
    EXPECT_TRUE(failureOf([&] { session::openSession(missing, false); }).contains(missing.alias));
    EXPECT_FALSE(QFile::exists(missing.alias));
}

}  // namespace
