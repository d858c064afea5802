/*
 * Implements a typed parameter value and the list that owns such parameters. The typed setters
 * change data type and value together, and the getters test for null before asking the Variant to
 * convert. In the list, name searches go through indexOf(), and each parameter is a separate heap
 * object, so its address holds while others are added or removed. The const lookups reuse the
 * non-const ones, which must therefore not modify the list.
 */
#include "db/Params.h"

#include <cmath>

#include "db/Messages.h"
#include "rtl/Exception.h"

namespace db {

Param::Param(QString name, FieldType dataType, ParamType paramType)
    : m_name(std::move(name)), m_dataType(dataType), m_paramType(paramType)
{
}

void Param::setValue(const rtl::Variant& value)
{
    // A type already set is kept and the value is not converted to it: an Integer parameter given
    // a text stays Integer and holds the text.
    if (m_dataType == FieldType::Unknown)
        m_dataType = fieldTypeForKind(value.type());
    m_value = value;
}

void Param::setAsString(const QString& value)
{
    m_dataType = FieldType::String;
    m_value = value;
}

void Param::setAsSmallInt(std::int16_t value)
{
    m_dataType = FieldType::SmallInt;
    m_value = rtl::Variant(static_cast<short>(value));
}

void Param::setAsInteger(std::int32_t value)
{
    m_dataType = FieldType::Integer;
    m_value = rtl::Variant(static_cast<int>(value));
}

void Param::setAsFloat(double value)
{
    m_dataType = FieldType::Float;
    m_value = value;
}

void Param::setAsDate(rtl::DateTime value)
{
    m_dataType = FieldType::Date;
    // Truncation goes toward zero: 45000.75 becomes 45000, and -1.25 becomes -1, where rounding
    // down would give -2.
    m_value = rtl::Variant::FromDate(std::trunc(value));
}

void Param::setAsDateTime(rtl::DateTime value)
{
    m_dataType = FieldType::DateTime;
    m_value = rtl::Variant::FromDate(value);
}

void Param::setAsBoolean(bool value)
{
    m_dataType = FieldType::Boolean;
    m_value = value;
}

QString Param::asString() const
{
    return isNull() ? QString() : m_value.toString();
}

std::int32_t Param::asInteger() const
{
    return isNull() ? 0 : m_value.toInteger();
}

double Param::asFloat() const
{
    return isNull() ? 0.0 : m_value.toDouble();
}

rtl::DateTime Param::asDateTime() const
{
    // A null reads the same as a stored 0.0; callers that need the difference must ask isNull().
    return isNull() ? 0.0 : m_value.toDate();
}

bool Param::asBoolean() const
{
    return !isNull() && m_value.toBool();
}

Params::Params(const Params& other)
{
    *this = other;
}

Params& Params::operator=(const Params& other)
{
    if (this == &other)
        return *this;
    // The copies are built apart and moved in once complete, so a failed allocation leaves the
    // list unchanged.
    std::vector<std::unique_ptr<Param>> items;
    items.reserve(other.m_items.size());
    for (const auto& item : other.m_items)
        items.push_back(std::make_unique<Param>(*item));
    m_items = std::move(items);
    return *this;
}

Param& Params::at(int index)
{
    // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || index >= count())
        throw rtl::EListError(messages::listIndex(index));
    return *m_items[static_cast<std::size_t>(index)];
}

const Param& Params::at(int index) const
{
    return const_cast<Params*>(this)->at(index);
}

int Params::indexOf(const QString& name) const
{
    // The first match wins. That matters because Param::setName() does not check the list, so a
    // rename can create two equal names.
    for (int i = 0; i < count(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Param* Params::findParam(const QString& name)
{
    const int index = indexOf(name);
    return index < 0 ? nullptr : m_items[static_cast<std::size_t>(index)].get();
}

const Param* Params::findParam(const QString& name) const
{
    return const_cast<Params*>(this)->findParam(name);
}

Param& Params::paramByName(const QString& name)
{
    Param* param = findParam(name);
    if (!param)
        throw rtl::EDatabaseError(messages::paramNotFound(name));
    return *param;
}

const Param& Params::paramByName(const QString& name) const
{
    return const_cast<Params*>(this)->paramByName(name);
}

Param& Params::createParam(FieldType dataType, const QString& name, ParamType paramType)
{
    if (indexOf(name) >= 0)
        throw rtl::EDatabaseError(messages::duplicateName(name));
    m_items.push_back(std::make_unique<Param>(name, dataType, paramType));
    return *m_items.back();
}

void Params::removeAt(int index)
{
    // Called only for its range check, which raises before the erase is reached.
    at(index);
    m_items.erase(m_items.begin() + index);
}

void Params::assignNames(const QStringList& names)
{
    std::vector<std::unique_ptr<Param>> items;
    for (const QString& name : names) {
        // Looks only at the names taken so far, so a repeat in another case is skipped and the
        // first one sets the position.
        const bool listed = std::any_of(items.begin(), items.end(), [&](const auto& item) {
            return item->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        const int index = indexOf(name);
        items.push_back(index >= 0 ? std::move(m_items[static_cast<std::size_t>(index)])
                                   : std::make_unique<Param>(name));
        // The emptied slot must go at once, since the next indexOf() dereferences every item. With
        // A, B, C listed and names c, D, C, the result is C, D: C keeps its own spelling, and A
        // and B are destroyed by the final assignment.
        if (index >= 0)
            m_items.erase(m_items.begin() + index);
    }
    m_items = std::move(items);
}

}  // namespace db
