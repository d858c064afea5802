// The check of a command's outputs before it loads anything: no output may
// reach the session's database by any name, nor another output.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "report/OutputGuard.h"
#include "rtl/Exception.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using report::PlannedOutput;

// Each test gets a fresh temporary folder with a subfolder, a database file and its "-wal"
// companion. The "-shm" and "-journal" names are left without files, so a refusal for those can't
// depend on the file being there.
class OutputGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"sub"_s));
        // Any name may be a database's: nothing is judged by the suffix.
        for (const QString& name : {u"nominas.txt"_s, u"nominas.txt-wal"_s}) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The database file followed by the names of its companions, which are formed by adding a
    // suffix to the whole file name.
    QStringList database() const
    {
        const QString file = path(u"nominas.txt"_s);
        return {file, file + u"-wal"_s, file + u"-shm"_s, file + u"-journal"_s};
    }

    // Returns the message of the refusal, or an empty text when the outputs are accepted. An
    // exception of another type is not caught and fails the test.
    QString refusalOf(const QList<PlannedOutput>& outputs) const
    {
        try {
            report::checkOutputs(outputs, database());
        } catch (const rtl::EInOutError& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(OutputGuardTest, AnOutputThatReachesTheDatabaseOrAnotherOutputIsRefused)
{
    const QString database = path(u"nominas.txt"_s);
    ASSERT_TRUE(QFile::link(database, path(u"enlace.csv"_s)));
    // QFile::link makes symbolic links, so the hard link needs the system call. It has no target
    // path to follow: only the identity of the file tells that both names are one.
    ASSERT_EQ(::link(QFile::encodeName(database).constData(),
                     QFile::encodeName(path(u"otro-nombre.csv"_s)).constData()),
              0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                  QFile::encodeName(path(u"socket"_s)).constData());
    // Binding creates an entry in the folder that is neither a regular file nor a folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const QString kept = u"es un archivo de la base de datos"_s;
    // In each case the last output is the one to be refused. For "one new file twice" neither path
    // exists yet, so the match must come from the paths: "sub/../e.txt" leads to the same place as
    // "e.txt".
    const struct {
        const char* what;
        QList<PlannedOutput> outputs;
        QString refusal;
    } cases[] = {
        {"the database itself", {{u"--list"_s, database}}, kept},
        {"through a symbolic link", {{u"--list"_s, path(u"enlace.csv"_s)}}, kept},
        {"through a hard link", {{u"--report"_s, path(u"otro-nombre.csv"_s)}}, kept},
        {"through ..", {{u"--list"_s, path(u"sub/../nominas.txt"_s)}}, kept},
        {"its write-ahead log", {{u"--list"_s, database + u"-wal"_s}}, kept},
        {"its journal, not there yet", {{u"--list"_s, database + u"-journal"_s}}, kept},
        {"one new file twice",
         {{u"--list"_s, path(u"e.txt"_s)}, {u"--report"_s, path(u"sub/../e.txt"_s)}},
         u"--report %1 es el mismo archivo que --list"_s.arg(path(u"sub/../e.txt"_s))},
        {"a folder", {{u"--list"_s, path(u"sub"_s)}}, u"es una carpeta"_s},
        {"a missing folder", {{u"--list"_s, path(u"no/l.csv"_s)}}, u"carpeta que no existe"_s},
        {"a socket", {{u"--list"_s, path(u"socket"_s)}}, u"no es un archivo común"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString refusal = refusalOf(c.outputs);
        // The message must open with the option and the path just as they were given, not with the
        // resolved path, so the user recognises the argument.
        EXPECT_TRUE(refusal.startsWith(c.outputs.last().option + u' ' + c.outputs.last().path))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.refusal)) << refusal.toStdString();
        // A refusal has to fit on one line.
        EXPECT_FALSE(refusal.contains(u'\n'));
    }
    ::close(socket);
}

// An output with an empty path passes, and two outputs may share "/dev/null", although it is no
// regular file and a socket is refused for that reason.
TEST_F(OutputGuardTest, DistinctFilesAndSharedStreamsPass)
{
    EXPECT_EQ(refusalOf({{u"--list"_s, path(u"lista.csv"_s)},
                         {u"--report"_s, path(u"sub/errores.txt"_s)},
                         {u"--screenshot"_s, QString()}}),
              QString());
    EXPECT_EQ(refusalOf({{u"--list"_s, u"/dev/null"_s}, {u"--report"_s, u"/dev/null"_s}}),
              QString());
}

}  // namespace
