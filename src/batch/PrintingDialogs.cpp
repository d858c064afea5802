/*
 * Answers each dialog request at once, without waiting for anyone. What a caller prepares
 * beforehand (the query conditions, the hook run before printing) is used while a step runs. What
 * the step did is left in the failure list, the queried flag and the preview count, to be read
 * afterwards.
 */
#include "batch/PrintingDialogs.h"

#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace batch {

QStringList textLines(const QString& text)
{
    // CR LF comes first in the alternation, so "a\r\nb" gives two lines; matched as CR and then LF
    // it would give an empty third one between them.
    static const QRegularExpression breaks(u"\r\n|\r|\n"_s);
    return text.split(breaks);
}

PrintingDialogs::PrintingDialogs(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

void PrintingDialogs::setConditions(QList<db::QbeCondition> conditions)
{
    m_conditions = std::move(conditions);
}

vcl::DialogButton PrintingDialogs::messageBox(const vcl::MessageRequest& request)
{
    if (beforePrint)
        beforePrint();
    if (request.kind == vcl::DialogKind::Exception) {
        for (const QString& line : textLines(request.text))
            m_err << "morvat-pvaca: " << line << '\n';
        m_err.flush();
        m_failures << request.text;
    } else {
        m_out << request.caption << '\n';
        for (const QString& line : textLines(request.text))
            m_out << line << '\n';
        m_out << '\n';
        m_out.flush();
    }
    // A request that names no button counts as offering OK, so the dismiss rule has a button to
    // choose.
    const vcl::DialogButtons offered = request.buttons == vcl::DialogButton::None
                                           ? vcl::DialogButtons(vcl::DialogButton::Ok)
                                           : request.buttons;
    return vcl::dismissAnswer(offered);
}

std::optional<rtl::DateTime> PrintingDialogs::pickDate(rtl::DateTime, const QString&)
{
    return std::nullopt;
}

std::optional<QList<db::QbeCondition>> PrintingDialogs::queryByExample(const QList<db::QbeField>&,
                                                                       const QString&)
{
    m_queried = true;
    std::optional<QList<db::QbeCondition>> answer = std::move(m_conditions);
    // Moving out of an optional leaves it engaged with a moved-from list; without the reset a
    // second query would get that list instead of no answer.
    m_conditions.reset();
    return answer;
}

void PrintingDialogs::showReportPreview(const report::Document&)
{
    ++m_previews;
}

}  // namespace batch
