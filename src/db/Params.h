#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "db/FieldType.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"

namespace db {

// Direction of a statement or provider parameter.
enum class ParamType : std::uint8_t { Unknown, Input, Output, InputOutput, Result };

// One named parameter of a dataset's statement: a data type, a direction and
// a value that starts Null. The typed setters also set the data type, so a
// parameter takes the type of what it was last given.
class Param {
public:
    explicit Param(QString name = {}, FieldType dataType = FieldType::Unknown,
                   ParamType paramType = ParamType::Input);

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    FieldType dataType() const { return m_dataType; }
    void setDataType(FieldType type) { m_dataType = type; }
    ParamType paramType() const { return m_paramType; }
    void setParamType(ParamType type) { m_paramType = type; }

    // The value as given (Null until assigned). isNull() is true for Null and
    // for Empty.
    const rtl::Variant& value() const { return m_value; }
    bool isNull() const { return m_value.isEmptyOrNull(); }
    // Stores the variant unchanged; a parameter of unknown data type takes
    // the type that matches the variant's kind.
    void setValue(const rtl::Variant& value);
    void clear() { m_value = rtl::Variant::Null(); }

    void setAsString(const QString& value);
    void setAsSmallInt(std::int16_t value);
    void setAsInteger(std::int32_t value);
    void setAsFloat(double value);
    void setAsDate(rtl::DateTime value);  // the whole day; any time of day is dropped
    void setAsDateTime(rtl::DateTime value);
    void setAsBoolean(bool value);

    // Reading converts like the Variant and raises its conversion errors;
    // a null parameter reads as "", 0 or false.
    QString asString() const;
    std::int32_t asInteger() const;
    double asFloat() const;
    rtl::DateTime asDateTime() const;
    bool asBoolean() const;

private:
    QString m_name;
    FieldType m_dataType;
    ParamType m_paramType;
    rtl::Variant m_value = rtl::Variant::Null();
};

// The ordered parameter list of a dataset. Names compare without regard to
// case. References returned stay valid until that parameter is removed or the
// list is cleared or assigned. Copies are deep (value semantics).
class Params {
public:
    Params() = default;
    Params(const Params& other);
    Params& operator=(const Params& other);
    Params(Params&&) noexcept = default;
    Params& operator=(Params&&) noexcept = default;
    ~Params() = default;

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    // By position from 0; raises EListError outside 0..count()-1.
    Param& at(int index);
    const Param& at(int index) const;
    Param& operator[](int index) { return at(index); }
    const Param& operator[](int index) const { return at(index); }

    Param* findParam(const QString& name);
    const Param* findParam(const QString& name) const;
    // Raises EDatabaseError "Parámetro 'NAME' no encontrado" when there is none.
    Param& paramByName(const QString& name);
    const Param& paramByName(const QString& name) const;

    // Adds at the end. Raises EDatabaseError when a parameter of that name
    // (any case) is already listed.
    Param& createParam(FieldType dataType, const QString& name,
                       ParamType paramType = ParamType::Input);
    void removeAt(int index);  // raises EListError outside the list
    void clear() { m_items.clear(); }

    // Makes the list exactly `names`, in that order: a parameter already
    // listed under one of the names (any case) is kept with its type,
    // direction and value; the others are dropped; new names become Input
    // parameters of unknown type with a Null value. Duplicates in `names`
    // count once.
    void assignNames(const QStringList& names);

private:
    int indexOf(const QString& name) const;

    std::vector<std::unique_ptr<Param>> m_items;
};

}  // namespace db
