// morvat-server's command line as an administrator types it: each of the
// three things it does is asked for alone, and --add-user writes the user's
// hash with the password it was given.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "server/access/UsersFile.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

Ran runServer(const QStringList& arguments, const QString& password = {})
{
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both password variables are dropped from the inherited environment, so one set in the shell
    // that runs the tests cannot reach the server. With an empty `password` neither is set at all.
    environment.remove(u"MORVAT_PASSWORD"_s);
    environment.remove(u"MORVAT_PASSWORD_FILE"_s);
    if (!password.isEmpty())
        environment.insert(u"MORVAT_PASSWORD"_s, password);
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(MORVAT_SERVER), arguments);
    // Closing its input gives the server end of file should it read from there, instead of leaving
    // it to wait until the 30 seconds run out.
    server.closeWriteChannel();
    if (!server.waitForFinished(30000))
        server.kill();
    return {server.exitCode(), QString::fromUtf8(server.readAllStandardOutput()),
            QString::fromUtf8(server.readAllStandardError())};
}

TEST(ServerCommand, AddUserWritesTheUsersHashWithTheSessionPassword)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString users = dir.filePath(u"users"_s);

    const Ran ran = runServer({u"--add-user"_s, u"ana"_s, u"--users"_s, users}, u"clave de Ana"_s);

    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.contains(u"Usuario ana guardado"_s)) << ran.out.toStdString();
    // The file is read back through checkUser; accepting the right password means little unless
    // another one is refused for the same user.
    EXPECT_TRUE(server::access::checkUser(users, u"ana"_s, u"clave de Ana"_s));
    EXPECT_FALSE(server::access::checkUser(users, u"ana"_s, u"otra"_s));
}

TEST(ServerCommand, RefusesAnythingButOneThingToDo)
{
    // The last two cases name a single action and are still refused: --add-user lacks its --users,
    // and --users does not go with --config.
    const QStringList cases[] = {
        {},
        {u"--config"_s, u"a.ini"_s, u"--check-config"_s, u"a.ini"_s},
        {u"--config"_s, u"a.ini"_s, u"--add-user"_s, u"ana"_s, u"--users"_s, u"u"_s},
        {u"--add-user"_s, u"ana"_s},
        {u"--config"_s, u"a.ini"_s, u"--users"_s, u"u"_s},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // A password is supplied so that no case can be refused merely for lacking one.
        const Ran ran = runServer(arguments, u"x"_s);
        EXPECT_EQ(ran.status, 2);
        EXPECT_TRUE(ran.err.contains(u"Indique --config, --check-config o --add-user"_s))
            << ran.err.toStdString();
    }
}

}  // namespace
