#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

#include "db/FieldType.h"
#include "rtl/Variant.h"

namespace db {

class DataSet;

// What a query by example is asked over and what it answers, for every
// layer that takes part: the dialog asks for conditions, the component binds
// them to its dataset's statement (bindQbeConditions) and the application
// server checks the statement that arrives (QbeSuffix.h). The answer is
// data, never statement text: the values travel as bound parameters.

// One field offered to the user: its name in the dataset, the label shown
// and its type, which decides the operators and how typed values are read.
struct QbeField {
    QString name;
    QString label;
    FieldType type = FieldType::Unknown;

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
    BeginsWith,  // texts only; matched with a LIKE pattern
    Contains,    // texts only; matched with a LIKE pattern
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
QList<QbeField> qbeFieldsOf(const DataSet& dataSet);

// Texts, numbers and dates can be queried; booleans, blobs and variants
// cannot and are left out of the dialog.
bool isQueryable(FieldType type);

// The operators a field of this type offers, in the order the dialog lists
// them: the six comparisons and Between for every queryable type, plus
// BeginsWith and Contains for texts. Empty for a type that is not queryable.
QList<QbeOperator> qbeOperatorsFor(FieldType type);

// The operator as the dialog shows it ("=", "<>", ..., "entre",
// "comienza con", "contiene"); the six comparisons are also their SQL text.
QString qbeOperatorText(QbeOperator op);

// The comparison whose text begins `text`, the longest when several do
// ("<=" rather than "<"); none when no comparison's text begins it.
std::optional<QbeOperator> comparisonAt(QStringView text);

// A condition from the texts a user typed, read by the field's type: texts as
// typed; integers with StrToInt (StrToInt64 for 64-bit and unsigned 32-bit
// fields); floats with StrToFloat (currency kept to 4 decimals); dates with
// StrToDate, times and date-times with StrToDateTime, all in the current
// format settings. `text2` is read for Between only.
// Raises rtl::EConvertError with the platform's conversion message for a
// value that does not read ("'31/02/2013' no es una fecha válida"), and
// rtl::Exception when the field is not queryable, the operator does not apply
// to it, or Between lacks its second value.
QbeCondition makeQbeCondition(const QbeField& field, QbeOperator op, const QString& text,
                              const QString& text2 = {});

// Checks that every condition names a field of `fields` and uses an operator
// that field offers, with a second value exactly for Between. Raises
// rtl::Exception naming the first offending condition.
void checkQbeConditions(const QList<QbeField>& fields, const QList<QbeCondition>& conditions);

// One parameter of a bound query: its name in the statement, the type it is
// bound with and its value.
struct QbeParamValue {
    QString name;
    FieldType type = FieldType::Unknown;
    rtl::Variant value;

    friend bool operator==(const QbeParamValue&, const QbeParamValue&) = default;
};

// A base statement with the conditions of a query by example appended.
struct QbeStatement {
    QString text;
    QList<QbeParamValue> params;  // in the order the text names them
};

// The statement that selects the rows of `base` that meet `conditions`
// (already checked against the fields of `dataSet`): `base` followed by the
// suffix of their terms (QbeSuffix.h), which starts on a line of its own so
// that a base ending in a line comment cannot hide it. Each value is bound
// as its field stores it (a text for a number field is read as a number, a
// fixed text is cut to size); begins with / contains bind an escaped LIKE
// pattern. No conditions give `base` itself. Raises rtl::Exception
// "Falta el valor de '<label>'" for an empty value, rtl::EDatabaseError when
// there are conditions but `base` is blank, and what the field's conversion
// raises for a value it cannot store.
QbeStatement bindQbeConditions(const DataSet& dataSet, const QString& base,
                               const QList<QbeCondition>& conditions);

}  // namespace db
