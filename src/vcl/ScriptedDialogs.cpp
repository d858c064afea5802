/*
 * Answers dialogs from queues filled beforehand, without any user interface. Each queue method
 * appends to the queue of its kind; the dialog methods take from the front and hand the call and a
 * readable form of the answer to record, which echoes it and adds it to the list of calls. The
 * queues are independent, so the order between answers of different kinds is not checked. An
 * answer that is refused raises before record runs: it has left its queue, but the call is not in
 * the list.
 */
#include "vcl/ScriptedDialogs.h"

#include <QTextStream>

#include <utility>

#include "rtl/DateFormat.h"
#include "rtl/Exception.h"

namespace vcl {

namespace {

// An empty entry is a queued cancel. The result looks the same as for an empty queue, but the
// entry is used up: with a cancel and then a date queued, the first call is cancelled and the
// second gets the date.
template <class T>
std::optional<T> take(std::deque<std::optional<T>>& queue)
{
    if (queue.empty())
        return std::nullopt;
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// These queues hold plain strings, so a cancel comes only from an empty queue; a queued empty
// string is returned as an answer.
std::optional<QString> takeText(std::deque<QString>& queue)
{
    if (queue.empty())
        return std::nullopt;
    const QString answer = queue.front();
    queue.pop_front();
    return answer;
}

// The CRLF pair is replaced first so that it gives one separator: "a\r\nb" becomes "a | b".
QString oneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "))
        .replace(u'\r', QStringLiteral(" | "))
        .replace(u'\n', QStringLiteral(" | "));
}

QString fieldNames(const QList<db::QbeField>& fields)
{
    QStringList names;
    for (const db::QbeField& field : fields)
        names << field.name;
    return names.join(QStringLiteral(", "));
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(QTextStream* echo) : m_echo(echo) {}

// Not checked here, since the buttons on offer are known only once messageBox is called.
void ScriptedDialogs::queueButton(DialogButton answer)
{
    m_buttons.push_back(answer);
}

void ScriptedDialogs::queueDate(rtl::DateTime answer)
{
    m_dates.emplace_back(answer);
}

void ScriptedDialogs::queueDateCancel()
{
    m_dates.emplace_back(std::nullopt);
}

void ScriptedDialogs::queueConditions(QList<db::QbeCondition> answer)
{
    m_queries.emplace_back(std::move(answer));
}

void ScriptedDialogs::queueQueryCancel()
{
    m_queries.emplace_back(std::nullopt);
}

void ScriptedDialogs::queueText(const QString& answer)
{
    m_texts.emplace_back(answer);
}

void ScriptedDialogs::queueFileName(const QString& answer)
{
    m_fileNames.emplace_back(answer);
}

int ScriptedDialogs::pendingAnswers() const
{
    return static_cast<int>(m_buttons.size() + m_dates.size() + m_queries.size() + m_texts.size() +
                            m_fileNames.size());
}

DialogButton ScriptedDialogs::messageBox(const MessageRequest& request)
{
    DialogButton answer = dismissAnswer(request.buttons);
    // A lone OK box leaves the queue alone, so a notice cannot use up the answer meant for the
    // next question: with Yes queued, an OK box and then a Yes/No box answer OK and Yes.
    if (request.buttons != DialogButtons(DialogButton::Ok) && !m_buttons.empty()) {
        answer = m_buttons.front();
        m_buttons.pop_front();
        if (answer == DialogButton::None || !request.buttons.testFlag(answer))
            throw rtl::Exception(QStringLiteral("La respuesta '%1' no es un botón del mensaje '%2'")
                                     .arg(DialogButtonText(answer), oneLine(request.text)));
    }
    record({request.kind, request.caption, request.text, request.icon, request.buttons},
           DialogButtonText(answer));
    return answer;
}

std::optional<rtl::DateTime> ScriptedDialogs::pickDate(rtl::DateTime initial,
                                                       const QString& caption)
{
    const QString shown = rtl::DateToStr(initial);
    const std::optional<rtl::DateTime> answer = take(m_dates);
    record({DialogKind::DatePicker, caption, shown, DialogIcon::None, {}},
           answer ? rtl::DateToStr(*answer) : DialogButtonText(DialogButton::Cancel));
    return answer;
}

std::optional<QList<db::QbeCondition>> ScriptedDialogs::queryByExample(
    const QList<db::QbeField>& fields, const QString& caption)
{
    std::optional<QList<db::QbeCondition>> answer = take(m_queries);
    if (answer)
        db::checkQbeConditions(fields, *answer);
    // An accepted query without conditions reads "0 condiciones", which sets it apart from a
    // cancel.
    record({DialogKind::QueryByExample, caption, fieldNames(fields), DialogIcon::None, {}},
           answer ? QStringLiteral("%1 condiciones").arg(answer->size())
                  : DialogButtonText(DialogButton::Cancel));
    return answer;
}

void ScriptedDialogs::showReportPreview(const report::Document& document)
{
    const QString pages = QString::number(document.pageCount());
    // The empty answer makes record leave out the arrow, as a preview asks nothing.
    record({DialogKind::ReportPreview, document.title(), pages, DialogIcon::None, {}}, {});
}

// The initial text is ignored: with nothing queued the call is cancelled, not answered with that
// text.
std::optional<QString> ScriptedDialogs::inputText(const QString& caption, const QString& label,
                                                  const QString&)
{
    const std::optional<QString> answer = takeText(m_texts);
    record({DialogKind::TextInput, caption, label, DialogIcon::None, {}},
           answer.value_or(DialogButtonText(DialogButton::Cancel)));
    return answer;
}

std::optional<QString> ScriptedDialogs::saveFileName(const QString& caption,
                                                     const QString& suggested, const QString&)
{
    const std::optional<QString> answer = takeText(m_fileNames);
    // The Cancel label is only for the echo; the caller gets the empty optional.
    record({DialogKind::SaveFile, caption, suggested, DialogIcon::None, {}},
           answer.value_or(DialogButtonText(DialogButton::Cancel)));
    return answer;
}

// The echo flattens the line breaks of the text, while the stored call keeps them. The call is
// moved into the list last because the echo still reads it.
void ScriptedDialogs::record(DialogCall call, const QString& answer)
{
    if (m_echo) {
        *m_echo << '[' << dialogKindName(call.kind) << "] " << call.caption << ": "
                << oneLine(call.text);
        if (!answer.isEmpty())
            *m_echo << " -> " << answer;
        *m_echo << Qt::endl;
    }
    m_calls.append(std::move(call));
}

}  // namespace vcl
