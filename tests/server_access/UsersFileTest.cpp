// The users file of a server on SQLite: salted hashes that check the right
// password only, and never the password itself in the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "server/access/UsersFile.h"
#include "support/Failure.h"

namespace {

using morvat::testing::failureOf;
using namespace Qt::Literals::StringLiterals;
using server::access::addUser;
using server::access::checkUser;

class UsersFile : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(u"users"_s); }
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString fileNamed(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

TEST_F(UsersFile, ChecksTheRightPasswordOfEachUserOnly)
{
    addUser(path(), u"ana"_s, u"clave de Ana"_s);
    addUser(path(), u"luis"_s, u"ñandú-2026"_s);
    EXPECT_TRUE(checkUser(path(), u"ana"_s, u"clave de Ana"_s));
    EXPECT_TRUE(checkUser(path(), u"luis"_s, u"ñandú-2026"_s));
    EXPECT_FALSE(checkUser(path(), u"ana"_s, u"ñandú-2026"_s));
    EXPECT_FALSE(checkUser(path(), u"ana"_s, u"clave de ana"_s));
    EXPECT_FALSE(checkUser(path(), u"ana"_s, QString()));
    EXPECT_FALSE(checkUser(path(), u"pedro"_s, u"clave de Ana"_s));
    EXPECT_EQ(server::access::usersIn(path()), (QStringList{u"ana"_s, u"luis"_s}));
}

TEST_F(UsersFile, HoldsSaltedHashesOnlyReadableByItsOwner)
{
    addUser(path(), u"ana"_s, u"misma"_s);
    addUser(path(), u"luis"_s, u"misma"_s);
    const QByteArray text = contents();
    EXPECT_FALSE(text.contains("misma"));
    const QList<QByteArray> lines = text.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("ana:$argon2id$")) << lines[0].toStdString();
    // The same password under two salts.
    EXPECT_NE(lines[0].mid(4), lines[1].mid(5));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(UsersFile, AddingAUserAgainReplacesItsPasswordAndKeepsTheRest)
{
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# the department's clerks\n\n");
    }
    addUser(path(), u"ana"_s, u"vieja"_s);
    addUser(path(), u"luis"_s, u"suya"_s);
    addUser(path(), u"ana"_s, u"nueva"_s);
    EXPECT_FALSE(checkUser(path(), u"ana"_s, u"vieja"_s));
    EXPECT_TRUE(checkUser(path(), u"ana"_s, u"nueva"_s));
    EXPECT_TRUE(checkUser(path(), u"luis"_s, u"suya"_s));
    EXPECT_TRUE(contents().startsWith("# the department's clerks\n\nana:"));
    EXPECT_EQ(server::access::usersIn(path()), (QStringList{u"ana"_s, u"luis"_s}));
}

TEST_F(UsersFile, RefusesNamesAndPasswordsItCannotHoldAndChangesNothing)
{
    addUser(path(), u"ana"_s, u"suya"_s);
    const QByteArray before = contents();
    struct Case {
        QString user;
        QString password;
        QString reason;
    };
    const Case cases[] = {
        {QString(), u"x"_s, u"no sirve como nombre"_s},
        {u"a:b"_s, u"x"_s, u"no sirve como nombre"_s},
        {u"ana luis"_s, u"x"_s, u"no sirve como nombre"_s},
        {u"ana\nluis:$argon2id$"_s, u"x"_s, u"no sirve como nombre"_s},
        {u"luis"_s, QString(), u"vacía"_s},
    };
    for (const Case& c : cases) {
        const QString message = failureOf([&] { addUser(path(), c.user, c.password); });
        EXPECT_TRUE(message.contains(c.reason))
            << c.user.toStdString() << ": " << message.toStdString();
    }
    EXPECT_EQ(contents(), before);
}

TEST_F(UsersFile, RefusesAFileOfAnotherShapeNamingItsLine)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# clerks\nana:s3creta\n");
    file.close();
    const QString message = failureOf([&] { checkUser(path(), u"ana"_s, u"s3creta"_s); });
    EXPECT_TRUE(message.contains(u"línea 2"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(path())) << message.toStdString();
    EXPECT_FALSE(message.contains(u"s3creta"_s));
    EXPECT_FALSE(failureOf([&] { addUser(path(), u"luis"_s, u"x"_s); }).isEmpty());
}

TEST_F(UsersFile, AMissingFileIsNoUsersFileButAFirstUserMakesIt)
{
    EXPECT_TRUE(failureOf([&] { checkUser(path(), u"ana"_s, u"x"_s); }).contains(path()));
    addUser(path(), u"ana"_s, u"x"_s);
    EXPECT_TRUE(checkUser(path(), u"ana"_s, u"x"_s));
}

TEST_F(UsersFile, AUserAddedFromThePasswordFileGetsThatPassword)
{
    const QString secret = fileNamed(u"password"_s);
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("de su archivo\n");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    qunsetenv("MORVAT_PASSWORD");
    qputenv("MORVAT_PASSWORD_FILE", QFile::encodeName(secret));
    {
        const auto restored = qScopeGuard([] { qunsetenv("MORVAT_PASSWORD_FILE"); });
        server::access::addUserWithSessionPassword(path(), u"ana"_s);
    }
    EXPECT_TRUE(checkUser(path(), u"ana"_s, u"de su archivo"_s));
    EXPECT_FALSE(contents().contains("de su archivo"));
}

}  // namespace
