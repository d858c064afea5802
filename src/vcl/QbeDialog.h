#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <vector>

#include "db/Qbe.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace vcl {

// The query-by-example dialog: one row per queryable field (label, operator,
// value, and a second value that only Between uses). A row takes part when
// one of its values is not blank. Accepting reads every taking part row with
// db::makeQbeCondition; when a value does not read, the dialog stays open, shows
// the conversion message in its error line and puts the cursor on that value.
//
// Children are named for programs that drive it: "<field>.op" (QComboBox,
// item data = db::QbeOperator), "<field>.value" and "<field>.value2"
// (QLineEdit), "error" (QLabel), "accept" and "cancel" (QPushButton).
class QbeDialog : public QDialog {
    Q_OBJECT

public:
    // Fields that are not queryable are left out.
    QbeDialog(const QList<db::QbeField>& fields, const QString& caption, QWidget* parent = nullptr);

    // The conditions read by the last successful accept, in field order.
    const QList<db::QbeCondition>& conditions() const { return m_conditions; }
    // The message of the last refused accept; empty after a successful one.
    QString errorText() const;

    void accept() override;

private:
    struct Row {
        db::QbeField field;
        QComboBox* op;
        QLineEdit* value;
        QLineEdit* value2;
    };

    void addRow(QGridLayout& grid, const db::QbeField& field);
    // The condition of a taking part row; raises what db::makeQbeCondition raises.
    db::QbeCondition read(const Row& row) const;
    QLineEdit* offendingEditor(const Row& row) const;
    void refuse(const QString& message, QLineEdit* editor);

    std::vector<Row> m_rows;
    QLabel* m_error;
    QList<db::QbeCondition> m_conditions;
};

}  // namespace vcl
