#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "db/DataSet.h"
#include "vcl/BitButton.h"

namespace OMorvatOPR {

// The flat date-picker button with its two-image glyph (a calendar; greyed
// when disabled).
//
// A click (also click() on a hidden button, as the grid's ellipsis does)
// runs execute() under vcl::runGuarded: the dialog service's date picker,
// captioned with the field's display label and starting on the field's date
// (today when it holds none), stores the day picked into the field DatField
// of the dataset's current row. A dataset in browse mode is edited (an
// empty one gets a new row, as edit() does) and the row posted; when posting
// fails the edit is cancelled, so the row keeps its values. A row already
// being edited or inserted only gets the value and is posted by whoever
// edits it. Cancelling changes nothing.
class TMvFecha : public vcl::BitButton {
    Q_OBJECT

public:
    explicit TMvFecha(QWidget* parent = nullptr);
    ~TMvFecha() override;

    // The name of the date field (letter case ignored).
    const QString& datField() const { return m_datField; }
    void setDatField(const QString& fieldName) { m_datField = fieldName; }

    // The work table; not owned, a destroyed dataset reads as none.
    db::DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet* dataSet) { m_dataSet = dataSet; }

    // Picks and stores; answers false when the user cancels. Raises
    // rtl::EDatabaseError without a dataset, on a closed one and for an
    // unknown field (before any dialog), and what storing raises.
    bool execute();

private:
    void handleClick();

    QString m_datField;
    QPointer<db::DataSet> m_dataSet;
};

}  // namespace OMorvatOPR
