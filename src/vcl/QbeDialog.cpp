/*
 * Builds a grid of editors and turns the filled rows into conditions. The constructor calls
 * addRow() for each queryable field, and m_rows keeps pointers to the editors, which their Qt
 * parents own. On accept(), read() converts each row that takes part. If one fails,
 * offendingEditor() picks the editor to correct and refuse() shows the message while the dialog
 * stays open.
 */
#include "vcl/QbeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "rtl/Exception.h"
#include "vcl/Dialogs.h"

namespace vcl {

namespace {

// Only the test trims: read() passes on the text as typed, outer spaces included.
bool blank(const QLineEdit* editor)
{
    return editor->text().trimmed().isEmpty();
}

db::QbeOperator chosenOperator(const QComboBox* op)
{
    return static_cast<db::QbeOperator>(op->currentData().toInt());
}

}  // namespace

QbeDialog::QbeDialog(const QList<db::QbeField>& fields, const QString& caption, QWidget* parent)
    : QDialog(parent), m_error(new QLabel(this))
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Consulta por ejemplo") : caption);

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    const QStringList headers = {QStringLiteral("Campo"), QStringLiteral("Operador"),
                                 QStringLiteral("Valor"), QStringLiteral("Hasta")};
    for (int column = 0; column < headers.size(); ++column)
        grid->addWidget(new QLabel(headers[column]), 0, column);
    for (const db::QbeField& field : fields) {
        if (db::isQueryable(field.type))
            addRow(*grid, field);
    }
    // rowCount() is one past the last used row, so the spare height goes to an empty row and the
    // fields stay together at the top.
    grid->setRowStretch(grid->rowCount(), 1);

    auto* scroll = new QScrollArea(this);
    // Hands the parentless table, with the editors its grid has adopted, to the scroll area, which
    // owns it from here on.
    scroll->setWidget(table);
    scroll->setWidgetResizable(true);

    m_error->setObjectName(QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c00000"));
    m_error->hide();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(DialogButtonText(DialogButton::Ok), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(DialogButtonText(DialogButton::Cancel), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("accept"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QbeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
}

void QbeDialog::addRow(QGridLayout& grid, const db::QbeField& field)
{
    // The headers occupy row 0, so the first field lands on row 1 and each later one on the next
    // free row.
    const int line = grid.rowCount();
    Row row{field, new QComboBox, new QLineEdit, new QLineEdit};
    for (db::QbeOperator op : db::qbeOperatorsFor(field.type))
        row.op->addItem(db::qbeOperatorText(op), static_cast<int>(op));
    row.op->setObjectName(field.name + QStringLiteral(".op"));
    row.value->setObjectName(field.name + QStringLiteral(".value"));
    row.value2->setObjectName(field.name + QStringLiteral(".value2"));
    row.value2->setEnabled(false);
    QLineEdit* second = row.value2;
    // Disabling an editor does not clear it, so text typed under Between survives a change of
    // operator. For that reason read() and accept() ask the operator, not the editor, whether the
    // second value counts.
    connect(row.op, &QComboBox::currentIndexChanged, second, [op = row.op, second] {
        second->setEnabled(chosenOperator(op) == db::QbeOperator::Between);
    });

    grid.addWidget(new QLabel(field.displayLabel()), line, 0);
    grid.addWidget(row.op, line, 1);
    grid.addWidget(row.value, line, 2);
    grid.addWidget(row.value2, line, 3);
    m_rows.push_back(row);
}

QString QbeDialog::errorText() const
{
    return m_error->text();
}

db::QbeCondition QbeDialog::read(const Row& row) const
{
    const db::QbeOperator op = chosenOperator(row.op);
    const bool between = op == db::QbeOperator::Between;
    // When called from accept(), this holds only for a Between row with just its second value
    // filled, as other rows with a blank first value are skipped there.
    if (blank(row.value)) {
        throw rtl::Exception(
            QStringLiteral("Falta el valor de '%1'").arg(row.field.displayLabel()));
    }
    return db::makeQbeCondition(row.field, op, row.value->text(),
                                between ? row.value2->text() : QString());
}

// Called after read() has raised, to find which value was at fault. It retries the first value
// alone under Equal: with 10 and abc on an integer field, 10 reads, so the cursor goes to abc.
QLineEdit* QbeDialog::offendingEditor(const Row& row) const
{
    if (blank(row.value))
        return row.value;
    try {
        db::makeQbeCondition(row.field, db::QbeOperator::Equal, row.value->text());
    } catch (const rtl::Exception&) {
        return row.value;
    }
    return row.value2;
}

void QbeDialog::accept()
{
    // Collected locally, so a refused accept leaves the conditions of an earlier successful one
    // untouched.
    QList<db::QbeCondition> conditions;
    for (const Row& row : m_rows) {
        const bool between = chosenOperator(row.op) == db::QbeOperator::Between;
        if (blank(row.value) && (!between || blank(row.value2)))
            continue;
        try {
            conditions.append(read(row));
        } catch (const rtl::Exception& failure) {
            refuse(failure.message(), offendingEditor(row));
            return;
        }
    }
    // Reached with an empty list when all rows are blank, which still closes the dialog as
    // accepted.
    m_conditions = conditions;
    m_error->clear();
    m_error->hide();
    QDialog::accept();
}

void QbeDialog::refuse(const QString& message, QLineEdit* editor)
{
    m_error->setText(message);
    m_error->show();
    editor->setFocus();
    // Selecting the text lets the next keystroke replace the refused value.
    editor->selectAll();
}

}  // namespace vcl
