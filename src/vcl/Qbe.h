#pragma once

#include <QList>
#include <QString>

#include <cstdint>

#include "db/FieldType.h"
#include "rtl/Variant.h"

namespace db {
class DataSet;
}

namespace vcl {

// What a query by example is asked over and what it answers. The answer is
// data, never statement text: whoever applies the conditions binds the
// values as parameters.

// One field offered to the user: its name in the dataset, the label shown
// and its type, which decides the operators and how typed values are read.
struct QbeField {
    QString name;
    QString label;
    db::FieldType type = db::FieldType::Unknown;

    // The label, or the name when there is no label.
    QString displayLabel() const { return label.isEmpty() ? name : label; }
};

enum class QbeOperator : std::uint8_t {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Between,     // value <= field <= value2
    BeginsWith,  // texts only
    Contains,    // texts only
};

struct QbeCondition {
    QString field;  // a QbeField::name of the list asked over
    QbeOperator op = QbeOperator::Equal;
    rtl::Variant value;
    rtl::Variant value2;  // Between only; Empty otherwise

    friend bool operator==(const QbeCondition&, const QbeCondition&) = default;
};

// The queryable data fields of a dataset (lookup fields are computed on the
// workstation and cannot be asked of a server), in field order, labelled
// with their display labels.
QList<QbeField> QbeFieldsOf(const db::DataSet& dataSet);

// Texts, numbers and dates can be queried; booleans, blobs and variants
// cannot and are left out of the dialog.
bool IsQueryable(db::FieldType type);

// The operators a field of this type offers, in the order the dialog lists
// them: the six comparisons and Between for every queryable type, plus
// BeginsWith and Contains for texts. Empty for a type that is not queryable.
QList<QbeOperator> QbeOperatorsFor(db::FieldType type);

// The operator as the dialog shows it ("=", "<>", ..., "entre",
// "comienza con", "contiene").
QString QbeOperatorText(QbeOperator op);

// A condition from the texts a user typed, read by the field's type: texts as
// typed; integers with StrToInt (StrToInt64 for 64-bit and unsigned 32-bit
// fields); floats with StrToFloat (currency kept to 4 decimals); dates with
// StrToDate, times and date-times with StrToDateTime, all in the current
// format settings. `text2` is read for Between only.
// Raises rtl::EConvertError with the platform's conversion message for a
// value that does not read ("'31/02/2013' no es una fecha válida"), and
// rtl::Exception when the field is not queryable, the operator does not apply
// to it, or Between lacks its second value.
QbeCondition MakeQbeCondition(const QbeField& field, QbeOperator op, const QString& text,
                              const QString& text2 = {});

// Checks that every condition names a field of `fields` and uses an operator
// that field offers, with a second value exactly for Between. Raises
// rtl::Exception naming the first offending condition.
void CheckQbeConditions(const QList<QbeField>& fields, const QList<QbeCondition>& conditions);

}  // namespace vcl
