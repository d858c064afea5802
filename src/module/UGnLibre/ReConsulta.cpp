#include <optional>

#include "db/ClientDataSet.h"
#include "db/DataSet.h"
#include "db/FieldType.h"
#include "db/Params.h"
#include "direct/Database.h"
#include "direct/Query.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

using db::FieldType;
using rtl::VarType;

// Whether every value is already in its parameter, so that running the
// dataset again would only fetch the same rows. A value with no parameter
// to compare with fails the test; assigning it then reports the position.
bool unchanged(const db::Params& params, const QList<rtl::Variant>& values)
{
    if (values.isEmpty())
        return false;
    for (int i = 0; i < values.size(); ++i) {
        const rtl::Variant& value = values[i];
        if (value.isEmptyOrNull() || i >= params.count() || value != params[i].value())
            return false;
    }
    return true;
}

// How a value goes into a parameter: each form converts the value and sets
// the parameter's data type to its own.
enum class Assignment : std::uint8_t { Text, SmallInt, Integer, Float, Date, DateTime, Variant };

// The parameter's data type decides, except for the types that leave it to
// the value (nullopt).
std::optional<Assignment> assignmentForType(FieldType type)
{
    switch (type) {
        case FieldType::String:
            return Assignment::Text;
        case FieldType::SmallInt:
            return Assignment::SmallInt;
        case FieldType::ShortInt:
        case FieldType::Byte:
        case FieldType::Word:
        case FieldType::Integer:
        case FieldType::LongWord:
            return Assignment::Integer;
        case FieldType::Single:
        case FieldType::Float:
        case FieldType::Currency:
            return Assignment::Float;
        case FieldType::Date:
            return Assignment::Date;
        case FieldType::DateTime:
            return Assignment::DateTime;
        default:
            return std::nullopt;
    }
}

// A value takes the assignment of its kind's type, except an unsigned 64-bit
// one, which goes in as an integer (and raises past its range). Int64 is left
// out of the integers on purpose: as the variant itself it keeps all 64 bits.
Assignment assignmentForKind(VarType kind)
{
    if (kind == VarType::UInt64)
        return Assignment::Integer;
    return assignmentForType(db::fieldTypeForKind(kind)).value_or(Assignment::Variant);
}

void assign(db::Param& param, const rtl::Variant& value)
{
    const Assignment how =
        assignmentForType(param.dataType()).value_or(assignmentForKind(value.type()));
    switch (how) {
        case Assignment::Text:
            param.setAsString(value.toString());
            return;
        // The platform converts to a 16-bit integer through the 32-bit form and
        // keeps the low bits; the Variant itself refuses to narrow, so the cut is
        // made here.
        case Assignment::SmallInt:
            param.setAsSmallInt(static_cast<std::int16_t>(value.toInteger()));
            return;
        case Assignment::Integer:
            param.setAsInteger(value.toInteger());
            return;
        case Assignment::Float:
            param.setAsFloat(value.toDouble());
            return;
        case Assignment::Date:
            param.setAsDate(value.toDouble());
            return;
        case Assignment::DateTime:
            param.setAsDateTime(value.toDouble());
            return;
        case Assignment::Variant:
            param.setValue(value);
            return;
    }
}

void checkAssigned(const db::DataSet& dataSet, const db::Params& params)
{
    for (int i = 0; i < params.count(); ++i) {
        const db::Param& param = params[i];
        if (param.paramType() == db::ParamType::Input && param.isNull()) {
            const QString message = u"No se ha asignado el parámetro %1 de la consulta %2"_s;
            throw rtl::Exception(message.arg(i + 1).arg(dataSet.objectName()));
        }
    }
}

void requery(db::DataSet& dataSet, db::Params& params, const QList<rtl::Variant>& values,
             bool force)
{
    if (force || !dataSet.active() || !unchanged(params, values)) {
        dataSet.close();
        for (int i = 0; i < values.size(); ++i) {
            if (!values[i].isEmptyOrNull())
                assign(params[i], values[i]);
        }
        checkAssigned(dataSet, params);
        dataSet.open();
    }
    // first() on an empty result moves nowhere, so it needs no emptiness test
    // of its own on this path, which is the one repeated for every row.
    if (dataSet.active())
        dataSet.first();
}

}  // namespace

void TDtmGnLibre::ReConsultar(db::ClientDataSet& pQry, const QList<rtl::Variant>& pValues,
                              bool pBoForzar) const
{
    requery(pQry, pQry.params(), pValues, pBoForzar);
}

void TDtmGnLibre::ReConsultar(direct::Query& pQry, const QList<rtl::Variant>& pValues,
                              bool pBoForzar) const
{
    requery(pQry, pQry.params(), pValues, pBoForzar);
}

}  // namespace UGnLibre
