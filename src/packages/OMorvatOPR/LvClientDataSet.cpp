/*
 * Adds line-wise editing of the statement, a watch on the remote server's lifetime and the
 * handling of refused rows to the client dataset. The command text is the only store of the
 * statement: sql() splits it on each call, and the line setters go through replaceStatement(),
 * which closes the dataset before storing the joined text.
 */
#include "packages/OMorvatOPR/LvClientDataSet.h"

#include <QObject>

#include "db/ProviderServer.h"
#include "vcl/Dialogs.h"

namespace OMorvatOPR {

namespace {

QString changeText(UpdateKind kind)
{
    switch (kind) {
        case UpdateKind::Modify:
            return QStringLiteral("la modificación");
        case UpdateKind::Insert:
            return QStringLiteral("la inserción");
        case UpdateKind::Delete:
            return QStringLiteral("el borrado");
    }
    return {};
}

}  // namespace

QStringList splitSqlLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines << text.mid(start, i - start);
        // CR LF is stepped over as one break; taken singly, it would add an empty line after each
        // line of text.
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    // Keeps a last line without a break. "a" CR LF "b" gives two lines, "a" CR LF gives one, and
    // an empty text gives none.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString joinSqlLines(const QStringList& lines)
{
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

LvClientDataSet::LvClientDataSet(QObject* owner) : db::ClientDataSet(owner) {}

LvClientDataSet::~LvClientDataSet()
{
    // The watch calls back into this object, so it is cut before the base classes are torn down.
    QObject::disconnect(m_serverWatch);
}

void LvClientDataSet::setRemoteServer(db::ProviderServer* server)
{
    // Without this, the later destruction of a previous server would clear the new one.
    QObject::disconnect(m_serverWatch);
    db::ClientDataSet::setRemoteServer(server);
    // Connections and providers are QObjects of their own owners (the form,
    // a data module); the dataset may outlive them.
    if (auto* object = dynamic_cast<QObject*>(server)) {
        m_serverWatch = connect(object, &QObject::destroyed, this,
                                [this] { db::ClientDataSet::setRemoteServer(nullptr); });
    }
}

QStringList LvClientDataSet::sql() const
{
    return splitSqlLines(commandText());
}

void LvClientDataSet::setSql(const QStringList& lines)
{
    replaceStatement(lines);
}

void LvClientDataSet::clearSql()
{
    replaceStatement({});
}

// Reads the whole text back and joins it again, so each call closes the dataset and brings older
// line breaks to CR LF.
void LvClientDataSet::addSql(const QString& line)
{
    replaceStatement(sql() << line);
}

void LvClientDataSet::replaceStatement(const QStringList& lines)
{
    // The same text given again is a new query too: its parameters may have
    // new values, and the old result must not be taken for the new one.
    close();
    setCommandText(joinSqlLines(lines));
}

ReconcileAction LvClientDataSet::reconcileError(const rtl::Exception& error, UpdateKind kind)
{
    ReconcileAction action = ReconcileAction::Skip;
    // A dataset that is being destroyed is not handed to the handler; the answer is then Skip.
    if (onReconcileError && !destroying())
        onReconcileError(*this, error, kind, action);
    return action;
}

void LvClientDataSet::TersanReconcileError(db::DataSet& dataSet, const rtl::Exception& error,
                                           UpdateKind kind, ReconcileAction& action)
{
    // The three texts are filled in by one arg() call, so a "%1" inside the server's message is
    // left as it stands.
    vcl::Dialogs::current().error(
        QStringLiteral("El servidor rechazó %1 de un registro de %2:\n%3")
            .arg(changeText(kind), dataSet.objectName(), error.message()));
    action = ReconcileAction::Abort;
}

}  // namespace OMorvatOPR
