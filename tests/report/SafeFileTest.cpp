// The one writer of the programs' output files: what becomes of the file
// already at the path, whatever kind it is, and how a failed write is told.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "report/SafeFile.h"
#include "rtl/Exception.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using report::writeFileAtomically;

// Turns the outcome of a write into text: the message of the rtl::EInOutError, or an empty string
// when the write returns normally. Other exception types pass through and fail the test, so an
// empty answer means the write reported success.
QString failureOf(const QString& path, const QByteArray& bytes)
{
    try {
        writeFileAtomically(path, bytes);
    } catch (const rtl::EInOutError& error) {
        return error.message();
    }
    return {};
}

// Uses lstat, which describes a symbolic link itself and does not follow it. The word struct is
// needed in the return type because stat is also the name of a function.
struct stat statusOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty text also
// proves that the file exists and can be read.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. The QFile closes on return, so the bytes have reached
// the file before the caller goes on.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(SafeFileTest, AFileBehindALinkIsReplacedThereWithItsPermissions)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"datos.csv"_s);
    const QString link = dir.filePath(u"enlace.csv"_s);
    put(target, "viejo");
    // 0640 differs from the 0644 that a umask of 022 gives a new file, so finding it after the
    // write shows that the old mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));

    writeFileAtomically(link, "nuevo");

    EXPECT_EQ(contentsOf(target), "nuevo");
    // A rename onto the link's own path would leave a regular file here.
    EXPECT_TRUE(S_ISLNK(statusOf(link).st_mode));
    EXPECT_EQ(statusOf(target).st_mode & 0777, 0640u);
    // A temporary file left in the folder would show up as a third entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
              (QStringList{u"datos.csv"_s, u"enlace.csv"_s}));
}

TEST(SafeFileTest, StreamsAreWrittenInPlaceAndOtherSpecialFilesRefused)
{
    QTemporaryDir dir;
    // Both descriptors live outside the table because the lambdas fill them by reference and they
    // must outlast the loop: the fifo's bytes stay in the pipe only while an end is open, and they
    // are read back after the last case.
    int reader = -1;
    int socket = -1;
    const struct {
        const char* name;
        // Makes the file at the path, or answers false where this machine
        // does not allow it (device nodes need root and a folder that
        // allows them).
        std::function<bool(const QByteArray&)> make;
        QString refusal;  // empty: written in place
    } cases[] = {
        {"a fifo",
         [&](const QByteArray& path) {
             // A reader is there first, so opening it to write does not wait.
             return ::mkfifo(path.constData(), 0600) == 0 &&
                    (reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK)) >= 0;
         },
         {}},
        {"a character device",
         [](const QByteArray& path) {
             // A folder mounted without devices keeps the node shut.
             if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                 return false;
             const int probe = ::open(path.constData(), O_WRONLY);
             return probe >= 0 && ::close(probe) == 0;
         },
         {}},
        {"a socket",
         [&](const QByteArray& path) {
             // bind is what creates the socket file. Nothing listens on it, since the test needs a
             // file of that kind and no connection.
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
             socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                    0;
         },
         u"no es un archivo común"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name).replace(u' ', u'-'));
        // A case that cannot be set up is noted and passed over, so an unprivileged run still
        // checks the others.
        if (!c.make(QFile::encodeName(path))) {
            std::printf("%s: not allowed here, not tried\n", c.name);
            continue;
        }
        // Keeps the type bits alone, to show later that the write did not put a regular file in
        // the node's place.
        const mode_t kind = statusOf(path).st_mode & S_IFMT;

        const QString failure = failureOf(path, "COD_EMPL\n101\n");

        EXPECT_TRUE(c.refusal.isEmpty() ? failure.isEmpty() : failure.contains(c.refusal))
            << failure.toStdString();
        EXPECT_EQ(statusOf(path).st_mode & S_IFMT, kind);
    }
    char received[64] = {};
    // "COD_EMPL\n" is 9 bytes and "101\n" is 4, hence 13. The zeroed buffer supplies the
    // terminator that the string comparison needs.
    EXPECT_EQ(::read(reader, received, sizeof received), 13);
    EXPECT_STREQ(received, "COD_EMPL\n101\n");
    ::close(reader);
    ::close(socket);
}

TEST(SafeFileTest, PiecesTakeThePathOnlyAtCommitAndAWriterDroppedBeforeLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lista.csv"_s);
    put(path, "viejo");
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    {
        // Leaves its scope without commit. The check inside the block shows the old text while a
        // piece is pending, the ones after it that the destructor discards that piece and its
        // temporary file.
        report::AtomicFileWriter dropped(path);
        dropped.write("COD_EMPL\n");
        EXPECT_EQ(contentsOf(path), "viejo");
    }
    EXPECT_EQ(contentsOf(path), "viejo");
    EXPECT_EQ(entries(), QStringList{u"lista.csv"_s});

    report::AtomicFileWriter file(path);
    file.write("COD_EMPL\n");
    file.write("101\n");
    file.commit();
    // Checked while the writer is still in scope, so commit alone must have put the file in place,
    // without help from the destructor.
    EXPECT_EQ(contentsOf(path), "COD_EMPL\n101\n");
    EXPECT_EQ(entries(), QStringList{u"lista.csv"_s});
}

TEST(SafeFileTest, AFullDiskIsToldAsSuch)
{
    // Every write to /dev/full fails as on a disk without room left.
    EXPECT_TRUE(failureOf(u"/dev/full"_s, "COD_EMPL\n")
                    .endsWith(u": no hay espacio suficiente en el disco."_s));
}

// In a child of its own mount namespace, so the small file system it mounts
// is seen by nobody else and goes away with it. Exit 77: not allowed here.
int fillASmallDisk(const QString& folder)
{
    // The order matters: after unshare, the private and recursive remount of the root keeps the
    // later tmpfs mount from spreading back to the parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
        return 77;
    const QString path = folder + u"/lista.csv"_s;
    {
        // The old file is written after the mount, so it lies on the small file system. Exit 2
        // tells a failed setup from a failed check, which gives 1.
        QFile old(path);
        if (!old.open(QIODevice::WriteOnly) || old.write("viejo") != 5)
            return 2;
    }
    // 1 << 20 is 1,048,576 bytes, sixteen times the 64k of the mount, so the write cannot fit.
    const QString failure = failureOf(path, QByteArray(1 << 20, 'x'));
    const bool told = failure.endsWith(u": no hay espacio suficiente en el disco."_s);
    const bool kept = contentsOf(path) == "viejo";
    const bool clean = QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1;
    // The parent sees just the exit code, so the details of a failure are printed here.
    std::fprintf(stderr, "message: %s; old file kept: %d; nothing left beside it: %d\n",
                 failure.toUtf8().constData(), kept, clean);
    return told && kept && clean ? 0 : 1;
}

TEST(SafeFileTest, AFileThatNoLongerFitsLeavesTheOldOneAndSaysTheDiskIsFull)
{
    QTemporaryDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once: it does not go on to the remaining tests or flush output
    // buffers copied from the parent.
    if (child == 0)
        ::_exit(fillASmallDisk(dir.path()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False when a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "mounting a small file system is not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
