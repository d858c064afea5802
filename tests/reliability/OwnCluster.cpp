#include "OwnCluster.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <iostream>

#include <unistd.h>

namespace morvat::testing {

namespace {

const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");

QString script()
{
    return QStringLiteral(MORVAT_SOURCE_DIR "/scripts/pg-cluster");
}

// Runs a program; its output on failure goes to the test's log.
bool runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return false;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (output)
        *output = out.trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString() << ": "
                      << QString::fromUtf8(process.readAllStandardError()).toStdString();
        return false;
    }
    return true;
}

}  // namespace

bool PostgreSqlInstalled()
{
    return QFileInfo(kPgBin + QStringLiteral("/pg_ctl")).isExecutable();
}

OwnCluster::OwnCluster(const QString& role, const QString& password)
{
    // The server runs as "postgres" under root and needs to reach the folder.
    QFile::setPermissions(m_parent.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
    m_dir = m_parent.filePath(QStringLiteral("cluster"));
    QString adminUri;
    if (!runProgram(script(), {QStringLiteral("start"), m_dir}, &adminUri))
        return;
    QFile portFile(m_dir + QStringLiteral("/port"));
    if (portFile.open(QIODevice::ReadOnly))
        m_port = QString::fromUtf8(portFile.readAll()).trimmed();
    // The role's password travels as a bound literal of psql's variable,
    // never on a command line of its own.
    QUrl admin(adminUri);
    const QString create =
        QStringLiteral(
            "CREATE ROLE %1 LOGIN CREATEDB PASSWORD :'pw'; GRANT ALL ON DATABASE "
            "morvat TO %1;")
            .arg(role);
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(QStringLiteral("/usr/bin/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_dir,
                QStringLiteral("-p"), m_port, QStringLiteral("-U"), admin.userName(),
                QStringLiteral("-d"), QStringLiteral("morvat")});
    psql.waitForStarted();
    psql.write((QStringLiteral("\\set pw ") + password + u'\n' + create + u'\n').toUtf8());
    psql.closeWriteChannel();
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0) {
        ADD_FAILURE() << "psql: " << QString::fromUtf8(psql.readAll()).toStdString();
        return;
    }
    QUrl uri;
    uri.setScheme(QStringLiteral("postgresql"));
    uri.setHost(QStringLiteral("127.0.0.1"));
    uri.setPort(m_port.toInt());
    uri.setUserName(role);
    uri.setPassword(password);
    uri.setPath(QStringLiteral("/morvat"));
    m_uri = uri.toString();
}

OwnCluster::~OwnCluster()
{
    if (!QFileInfo::exists(m_dir))
        return;
    // The log goes with the cluster's folder: after a failure it is shown
    // first (a shared cluster ends after the last test, outside any test).
    if (::testing::Test::HasFailure() ||
        ::testing::UnitTest::GetInstance()->failed_test_count() > 0)
        printServerLog();
    runProgram(script(), {QStringLiteral("stop"), m_dir});
}

void OwnCluster::printServerLog() const
{
    QProcess tail;
    tail.setProcessChannelMode(QProcess::MergedChannels);
    tail.start(script(), {QStringLiteral("log"), m_dir});
    tail.waitForFinished(10000);
    std::cerr << tail.readAll().toStdString();
}

QString OwnCluster::serverLog() const
{
    return m_dir + QStringLiteral("/server.log");
}

bool OwnCluster::pgCtl(const QStringList& arguments)
{
    QStringList command{kPgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                        m_dir + QStringLiteral("/data")};
    command << arguments;
    if (::getuid() == 0)
        return runProgram(
            QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
                command);
    return runProgram(command.takeFirst(), command);
}

bool OwnCluster::stop()
{
    return pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                  QStringLiteral("stop")});
}

bool OwnCluster::start()
{
    const bool started =
        pgCtl({QStringLiteral("-l"), serverLog(), QStringLiteral("-w"), QStringLiteral("-t"),
               QStringLiteral("60"), QStringLiteral("start"), QStringLiteral("-o"),
               QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c "
                              "max_connections=200")
                   .arg(m_port, m_dir)});
    if (!started)
        printServerLog();
    return started;
}

}  // namespace morvat::testing
