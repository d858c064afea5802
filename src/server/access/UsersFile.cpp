/*
 * Keeps users in a text file of user:hash lines with Argon2 hashes, checks passwords against it,
 * and adds users or replaces their hashes. Lookups and changes alike start from readUsers, which
 * reads the file afresh, so nothing of its content is held between calls. libsodium must be
 * started before anything is hashed or verified, which checkUser and addUser do through
 * requireSodium.
 */
#include "server/access/UsersFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <sodium.h>

#include <algorithm>

#include "rtl/Exception.h"
#include "session/Password.h"

namespace server::access {

namespace {

// What a login may cost: libsodium's interactive level, a fraction of a
// second and 64 MiB, which a server can pay for several logins at once.
constexpr auto kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr auto kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void requireSodium()
{
    // sodium_init gives 0 the first time, 1 when already started and -1 on failure. The static
    // keeps the first answer for the life of the process, also when several threads arrive
    // together.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw rtl::Exception(QStringLiteral("No se pudo iniciar la biblioteca criptográfica."));
}

struct UserLine {
    QString user;
    QByteArray hash;
};

// `lines` holds comments and blank lines too, `users` does not, so an index into one does not fit
// the other.
struct UsersText {
    QList<QByteArray> lines;  // as read, for rewriting
    QList<UserLine> users;
};

bool isComment(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith('#');
}

// One malformed line fails the whole read, and with it any login or change, rather than being
// skipped. `missingIsEmpty` lets addUser start a new file; for the other callers a missing file is
// an error.
UsersText readUsers(const QString& path, bool missingIsEmpty)
{
    UsersText text;
    QFile file(path);
    if (missingIsEmpty && !file.exists())
        return text;
    if (!file.open(QIODevice::ReadOnly)) {
        throw rtl::Exception(QStringLiteral("No se pudo leer el archivo de usuarios %1: %2.")
                                 .arg(path, file.errorString()));
    }
    int number = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++number;
        // Takes off both characters of a CRLF ending, which would otherwise end up in the hash.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        text.lines.append(line);
        if (isComment(line))
            continue;
        const qsizetype colon = line.indexOf(':');
        // Refuses a line with no colon (-1) or with nothing before it (0). In "ana:$argon2id$..."
        // the colon is at 3, so the user is "ana" and the rest is the hash.
        if (colon <= 0 || !line.mid(colon + 1).startsWith("$argon2")) {
            throw rtl::Exception(
                QStringLiteral("La línea %1 del archivo de usuarios %2 no tiene la forma "
                               "usuario:hash (hágala con morvat-server --add-user).")
                    .arg(number)
                    .arg(path));
        }
        text.users.append({QString::fromUtf8(line.left(colon)), line.mid(colon + 1)});
    }
    return text;
}

QByteArray hashOf(QByteArray password)
{
    char hash[crypto_pwhash_STRBYTES];
    const int failed =
        crypto_pwhash_str(hash, password.constData(),
                          static_cast<unsigned long long>(password.size()), kOpsLimit, kMemLimit);
    wipe(password);
    if (failed != 0) {
        throw rtl::Exception(
            QStringLiteral("No hay memoria suficiente para calcular el hash de la contraseña."));
    }
    // libsodium ends the text with a zero byte, where this constructor stops; salt and limits are
    // part of the text.
    return QByteArray(hash);
}

// The hash checked when the user is unknown, so that a refusal takes as long
// whether or not the user exists.
const QByteArray& standInHash()
{
    // Made once, from a random password that is not kept, and with the same limits as the hashes
    // addUser writes.
    static const QByteArray hash = [] {
        char random[32];
        randombytes_buf(random, sizeof random);
        return hashOf(QByteArray(random, sizeof random).toBase64());
    }();
    return hash;
}

// Salt and limits come from the hash itself, so hashes made with other limits still verify. The
// password is taken by value so that this copy can be wiped.
bool verify(const QByteArray& hash, QByteArray password)
{
    const bool matches =
        crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                 static_cast<unsigned long long>(password.size())) == 0;
    wipe(password);
    return matches;
}

// A colon would move the split between user and hash, and a line break would cut the entry in two.
bool isUserName(const QString& user)
{
    if (user.isEmpty() || user.contains(u':'))
        return false;
    return std::none_of(user.begin(), user.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control;
    });
}

}  // namespace

// Reaches the characters only when `secret` is their sole holder: filling a shared QString
// detaches it first and leaves the other copies as they were.
void wipe(QString& secret)
{
    secret.fill(QChar(0));
    secret.clear();
}

void wipe(QByteArray& secret)
{
    // sodium_memzero is not optimized away, as a plain memset before a release may be.
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}

bool checkUser(const QString& path, const QString& user, const QString& password)
{
    requireSodium();
    const UsersText text = readUsers(path, false);
    // If a user is listed twice, the first line counts; addUser replaces that same one.
    const auto found = std::find_if(text.users.begin(), text.users.end(),
                                    [&](const UserLine& line) { return line.user == user; });
    if (found == text.users.end()) {
        // The result is dropped on purpose: the call is there for the time it takes.
        verify(standInHash(), password.toUtf8());
        return false;
    }
    return verify(found->hash, password.toUtf8());
}

QStringList usersIn(const QString& path)
{
    QStringList users;
    for (const UserLine& line : readUsers(path, false).users)
        users << line.user;
    return users;
}

void addUser(const QString& path, const QString& user, const QString& password)
{
    if (!isUserName(user)) {
        throw rtl::Exception(
            QStringLiteral("'%1' no sirve como nombre de usuario: no puede estar vacío ni tener "
                           "dos puntos, espacios o caracteres de control.")
                .arg(user));
    }
    if (password.isEmpty())
        throw rtl::Exception(QStringLiteral("La contraseña del usuario %1 está vacía.").arg(user));
    requireSodium();
    UsersText text = readUsers(path, true);
    const QByteArray line = user.toUtf8() + ':' + hashOf(password.toUtf8());
    // The colon belongs to the prefix so that adding "ana" does not replace the line of "anabel".
    const QByteArray prefix = user.toUtf8() + ':';
    const auto existing = std::find_if(text.lines.begin(), text.lines.end(), [&](const auto& old) {
        return !isComment(old) && old.startsWith(prefix);
    });
    if (existing != text.lines.end())
        *existing = line;
    else
        text.lines.append(line);

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves the
    // old file whole and a login meanwhile does not read half of one.
    QSaveFile file(path);
    const bool created = !QFileInfo::exists(path);
    bool written = file.open(QIODevice::WriteOnly);
    // A new file is closed to others before the first hash is written to it; an existing one skips
    // this.
    if (written && created)
        written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // After one failed write the rest are skipped. The count includes the newline: a line of 3
    // bytes must report 4.
    for (const QByteArray& each : std::as_const(text.lines))
        written = written && file.write(each + '\n') == each.size() + 1;
    // commit() is not reached after a failed write, so a partial list cannot replace the file.
    if (!written || !file.commit()) {
        throw rtl::Exception(QStringLiteral("No se pudo escribir el archivo de usuarios %1: %2.")
                                 .arg(path, file.errorString()));
    }
}

void addUserWithSessionPassword(const QString& path, const QString& user)
{
    QString password = session::sessionPassword(true, false, user);
    // Also wipes the password when addUser throws, as it does for an unfit name or an empty
    // password.
    const auto wiped = qScopeGuard([&] { wipe(password); });
    addUser(path, user, password);
}

}  // namespace server::access
