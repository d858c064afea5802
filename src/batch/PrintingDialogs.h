#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "vcl/Dialogs.h"

class QTextStream;

namespace batch {

// The dialog service of a run without a screen: message boxes are printed
// instead of shown (the caption on one line, then the text with its line
// breaks, then an empty line) and take their OK, or the answer a box gives
// when dismissed; the standard error display of a failure is written to the
// error stream as one line per line of the message and remembered, since a
// failure shown there ends the step that raised it. A query by example takes
// the conditions given beforehand (once); date pickers are cancelled; a
// report preview is only noted (the caller exports the prepared pages).
class PrintingDialogs : public vcl::Dialogs {
public:
    // Streams not owned.
    PrintingDialogs(QTextStream& out, QTextStream& err);

    // The answer of the next query by example.
    void setConditions(QList<db::QbeCondition> conditions);

    // Called before anything is printed (the progress bar ends its line).
    std::function<void()> beforePrint;

    // The failures shown since the last clearFailures(), in order.
    const QStringList& failures() const { return m_failures; }
    void clearFailures() { m_failures.clear(); }
    // Whether a query by example was asked, and a report shown.
    bool queried() const { return m_queried; }
    int previews() const { return m_previews; }

    vcl::DialogButton messageBox(const vcl::MessageRequest& request) override;
    std::optional<rtl::DateTime> pickDate(rtl::DateTime initial, const QString& caption) override;
    std::optional<QList<db::QbeCondition>> queryByExample(const QList<db::QbeField>& fields,
                                                          const QString& caption) override;
    void showReportPreview(const report::Document& document) override;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    std::optional<QList<db::QbeCondition>> m_conditions;
    QStringList m_failures;
    bool m_queried = false;
    int m_previews = 0;
};

// The text's lines, whatever ends them (CR alone, LF or CR LF).
QStringList textLines(const QString& text);

}  // namespace batch
