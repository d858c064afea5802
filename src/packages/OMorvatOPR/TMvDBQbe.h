#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "db/ClientDataSet.h"
#include "db/Qbe.h"
#include "vcl/BitButton.h"

namespace OMorvatOPR {

// The query-by-example button.
//
// A click runs, in this order and under vcl::runGuarded (a failure of the
// family goes to the standard error display and ends the click):
//  1. onClick, the form's handler, when one is assigned (assign it rather
//     than connecting to clicked(), whose order is not the button's);
//  2. execute(): the dialog service's query by example over the queryable
//     data fields of the dataset (name, display label, type), then the
//     opening of the dataset with the conditions given.
//
// The conditions never reach the statement as text: db::bindQbeConditions
// makes each a term of a suffix (db/QbeSuffix.h) over the field's name, with
// a fixed operator and bound parameters QBE1, QBE2, ... holding the values
// converted to the field's type (begins with / contains: an escaped LIKE
// pattern). The statement opened is the base statement followed by that
// suffix, rebuilt from the base on every query, so a second query replaces
// the conditions of the first; without conditions it is the base statement.
// The terms start on a line of their own (a line break is added after a base
// that does not end in one, so that a trailing line comment cannot hide
// them). The base is the dataset's command text, except while the dataset
// still holds the text this button set last: then it is the base that text
// was built on.
class TMvDBQbe : public vcl::BitButton {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject& sender)>;

    explicit TMvDBQbe(QWidget* parent = nullptr);
    ~TMvDBQbe() override;

    NotifyEvent onClick;

    // The dataset queried; not owned, a destroyed dataset reads as none.
    void SetDataset(db::ClientDataSet* dataSet);
    db::ClientDataSet* dataSet() const { return m_dataSet; }
    // The statement the conditions are appended to (see above).
    QString baseCommandText() const;

    // Caption of the dialog.
    const QString& dialogCaption() const { return m_dialogCaption; }
    void setDialogCaption(const QString& caption) { m_dialogCaption = caption; }

    // The fields the dialog offers: the dataset's data fields whose type can
    // be queried, in field order.
    QList<db::QbeField> queryFields() const;

    // Asks for conditions and opens the dataset with them (closing it first,
    // so the query runs anew). Answers false, with the dataset untouched,
    // when the user cancels. Raises rtl::EDatabaseError without a dataset or
    // when conditions are given for a dataset without a base statement,
    // rtl::Exception for conditions the fields do not offer or without a
    // value, the conversion errors of a value that is not of the field's
    // type, and what opening raises (the dataset then stays closed).
    bool execute();

private:
    void handleClick();
    void applyConditions(const QList<db::QbeCondition>& conditions);

    QPointer<db::ClientDataSet> m_dataSet;
    QString m_baseText;
    std::optional<QString> m_lastText;  // the command text this button set last
    QString m_dialogCaption;
};

}  // namespace OMorvatOPR
