#pragma once

#include "vcl/Dialogs.h"

namespace vcl {

// The dialog service on real widgets: message boxes, a calendar, the
// query-by-example dialog, a print preview, a line of text and the file
// dialog, each modal over the active
// window. Needs a QApplication. Every call runs a nested event loop until
// the user answers.
class QtDialogs : public Dialogs {
public:
    DialogButton messageBox(const MessageRequest& request) override;
    std::optional<rtl::DateTime> pickDate(rtl::DateTime initial, const QString& caption) override;
    std::optional<QList<db::QbeCondition>> queryByExample(const QList<db::QbeField>& fields,
                                                          const QString& caption) override;
    void showReportPreview(const report::Document& document) override;
    std::optional<QString> inputText(const QString& caption, const QString& label,
                                     const QString& initial) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& suggested,
                                        const QString& filter) override;
};

}  // namespace vcl
