#include "db/ClientDataSet.h"
#include "db/DataSet.h"
#include "db/Params.h"
#include "direct/Database.h"
#include "direct/Query.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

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

// The platform converts a variant to a 16-bit integer through its 32-bit
// form and keeps the low bits; the Variant itself refuses to narrow, so the
// cut is made here.
std::int16_t smallIntOf(const rtl::Variant& value)
{
    return static_cast<std::int16_t>(value.toInteger());
}

// By the value's own kind, for parameters whose data type does not decide.
void assignByKind(db::Param& param, const rtl::Variant& value)
{
    switch (value.type()) {
        case VarType::SmallInt:
            param.setAsSmallInt(smallIntOf(value));
            return;
        case VarType::ShortInt:
        case VarType::Byte:
        case VarType::Word:
        case VarType::Integer:
        case VarType::LongWord:
        case VarType::UInt64:
            param.setAsInteger(value.toInteger());
            return;
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
            param.setAsFloat(value.toDouble());
            return;
        case VarType::Date:
            param.setAsDateTime(value.toDate());
            return;
        case VarType::String:
            param.setAsString(value.toString());
            return;
        default:
            param.setValue(value);
            return;
    }
}

void assign(db::Param& param, const rtl::Variant& value)
{
    switch (param.dataType()) {
        case FieldType::String:
            param.setAsString(value.toString());
            return;
        case FieldType::SmallInt:
            param.setAsSmallInt(smallIntOf(value));
            return;
        case FieldType::ShortInt:
        case FieldType::Byte:
        case FieldType::Word:
        case FieldType::Integer:
        case FieldType::LongWord:
            param.setAsInteger(value.toInteger());
            return;
        case FieldType::Single:
        case FieldType::Float:
        case FieldType::Currency:
            param.setAsFloat(value.toDouble());
            return;
        case FieldType::Date:
            param.setAsDate(value.toDouble());
            return;
        case FieldType::DateTime:
            param.setAsDateTime(value.toDouble());
            return;
        default:
            assignByKind(param, value);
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
