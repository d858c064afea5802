#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <optional>

#include "vcl/Dialogs.h"

class QTextStream;

namespace vcl {

// One dialog as a scripted service saw it. Date pickers carry the initial
// date as DateToStr writes it in `text`, queries by example the names of the
// fields offered, separated by ", "; previews the document's title as
// caption and its page count in `text`; text questions their label, file
// names the name suggested.
struct DialogCall {
    DialogKind kind = DialogKind::Message;
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    DialogButtons buttons;  // message boxes only
};

// A dialog service that nobody has to sit in front of: for tests and for
// headless batch runs. Answers are queued in order, one queue per kind of
// answer; every call is recorded. A call for which nothing is queued never
// waits; it takes its default instead:
//   - a box with a single OK button always answers OK and never takes a
//     queued answer (there is nothing to choose);
//   - any other box answers dismissAnswer(buttons): Cancel, else No;
//   - a date picker, a query by example, a text and a file name are cancelled.
// A queued answer that the call cannot give (a button the box does not offer,
// conditions on fields or with operators the query does not offer) raises
// rtl::Exception: the script and the program disagree.
class ScriptedDialogs : public Dialogs {
public:
    // With `echo` (not owned), every call and its answer is also written to
    // it, one line per call, as a batch run's log on stderr.
    explicit ScriptedDialogs(QTextStream* echo = nullptr);

    void queueButton(DialogButton answer);
    void queueDate(rtl::DateTime answer);
    void queueDateCancel();
    void queueConditions(QList<db::QbeCondition> answer);
    void queueQueryCancel();
    void queueText(const QString& answer);
    void queueFileName(const QString& answer);
    // Queued answers not yet taken, of all kinds.
    int pendingAnswers() const;

    const QList<DialogCall>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    DialogButton messageBox(const MessageRequest& request) override;
    std::optional<rtl::DateTime> pickDate(rtl::DateTime initial, const QString& caption) override;
    std::optional<QList<db::QbeCondition>> queryByExample(const QList<db::QbeField>& fields,
                                                          const QString& caption) override;
    void showReportPreview(const report::Document& document) override;
    std::optional<QString> inputText(const QString& caption, const QString& label,
                                     const QString& initial) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& suggested,
                                        const QString& filter) override;

private:
    void record(DialogCall call, const QString& answer);

    QTextStream* m_echo;
    std::deque<DialogButton> m_buttons;
    std::deque<std::optional<rtl::DateTime>> m_dates;
    std::deque<std::optional<QList<db::QbeCondition>>> m_queries;
    std::deque<QString> m_texts;
    std::deque<QString> m_fileNames;
    QList<DialogCall> m_calls;
};

}  // namespace vcl
