#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "rtl/Variant.h"

namespace db {

// One stored value of a dataset row: a Variant's kind and value in 32 bytes
// instead of a Variant's 80, since a dataset holds one per field per row.
// Integers, floats, dates and booleans are held inline, texts and blobs as
// their implicitly shared Qt objects, and the rare kinds (currency, unsigned
// 64-bit, arrays) as a shared Variant, so every value converts back exactly.
class Cell {
public:
    Cell() noexcept : m_type(rtl::VarType::Null), m_integer(0) {}
    // Empty is stored as Null: a stored field is either null or a value.
    explicit Cell(const rtl::Variant& value);
    // A Single, Double or Date value without going through a Variant.
    Cell(rtl::VarType floatKind, double value) noexcept : m_type(floatKind), m_float(value)
    {
        Q_ASSERT(storageOf(floatKind) == Storage::Float);
    }
    // Taken by value: a text made for the cell moves in without a copy.
    explicit Cell(QString text) : m_type(rtl::VarType::String), m_text(pooled(std::move(text))) {}
    Cell(const Cell& other) : m_type(rtl::VarType::Null), m_integer(0)
    {
        ownsObject(other.m_type) ? copyFrom(other) : copyTrivial(other);
    }
    Cell(Cell&& other) noexcept : m_type(rtl::VarType::Null), m_integer(0) { takeFrom(other); }
    Cell& operator=(const Cell& other);
    Cell& operator=(Cell&& other) noexcept
    {
        if (this != &other) {
            destroy();
            takeFrom(other);
        }
        return *this;
    }
    ~Cell()
    {
        if (ownsObject(m_type))
            destroyObject();
    }

    rtl::VarType type() const { return m_type; }
    bool isNull() const { return m_type == rtl::VarType::Null; }
    rtl::Variant toVariant() const;

    // Reads for filters, which know the kind they compare. text() needs a
    // String cell; number() gives numbers and dates as a double (raising the
    // Variant's error for other kinds); boolean() converts like the Variant.
    bool isText() const { return m_type == rtl::VarType::String; }
    const QString& text() const
    {
        Q_ASSERT(isText());
        return m_text;
    }
    double number() const;
    bool boolean() const;

private:
    enum class Storage : std::uint8_t { None, Integer, Float, Boolean, Text, Bytes, Shared };
    static constexpr Storage storageOf(rtl::VarType type)
    {
        switch (type) {
            case rtl::VarType::Empty:
            case rtl::VarType::Null:
                return Storage::None;
            case rtl::VarType::Single:
            case rtl::VarType::Double:
            case rtl::VarType::Date:
                return Storage::Float;
            case rtl::VarType::Boolean:
                return Storage::Boolean;
            case rtl::VarType::String:
                return Storage::Text;
            case rtl::VarType::Blob:
                return Storage::Bytes;
            case rtl::VarType::UInt64:
            case rtl::VarType::Currency:
            case rtl::VarType::Array:
                return Storage::Shared;
            default:
                return Storage::Integer;
        }
    }
    // Kinds held as an object with a destructor, one bit per kind. Checked
    // inline and as one bit test: a dataset destroys and moves one cell per
    // field per row.
    static constexpr std::uint32_t ownedKinds()
    {
        std::uint32_t kinds = 0;
        for (int kind = 0; kind <= static_cast<int>(rtl::VarType::Array); ++kind) {
            const Storage storage = storageOf(static_cast<rtl::VarType>(kind));
            if (storage == Storage::Text || storage == Storage::Bytes || storage == Storage::Shared)
                kinds |= std::uint32_t{1} << kind;
        }
        return kinds;
    }
    static constexpr bool ownsObject(rtl::VarType type)
    {
        constexpr std::uint32_t kOwned = ownedKinds();
        return ((kOwned >> static_cast<unsigned>(type)) & 1U) != 0;
    }

    // `text`, or the one copy kept of it when it is a single Latin-1
    // character: one-letter flags and codes fill whole columns, and each
    // would otherwise be an allocation of its own.
    static QString pooled(QString text);

    void destroy() noexcept
    {
        if (ownsObject(m_type))
            destroyObject();
        m_type = rtl::VarType::Null;
        m_integer = 0;
    }
    // Copies a value without an object; the union's trivial members are
    // copied as the one that is active.
    void copyTrivial(const Cell& other) noexcept
    {
        switch (storageOf(other.m_type)) {
            case Storage::Float:
                m_float = other.m_float;
                break;
            case Storage::Boolean:
                m_boolean = other.m_boolean;
                break;
            default:
                m_integer = other.m_integer;
                break;
        }
        m_type = other.m_type;
    }
    // Takes other's value, leaving other null; this cell holds no object.
    // Inline, with texts (the common object) first: rows are filled and
    // moved a cell at a time.
    void takeFrom(Cell& other) noexcept
    {
        if (other.m_type == rtl::VarType::String) {
            new (&m_text) QString(std::move(other.m_text));
            other.m_text.~QString();
        } else if (ownsObject(other.m_type)) {
            moveObjectFrom(other);
        } else {
            copyTrivial(other);
        }
        m_type = other.m_type;
        other.m_type = rtl::VarType::Null;
        other.m_integer = 0;
    }
    void destroyObject() noexcept;
    void copyFrom(const Cell& other);
    void moveObjectFrom(Cell& other) noexcept;

    rtl::VarType m_type;
    union {
        std::int64_t m_integer;
        double m_float;
        bool m_boolean;
        QString m_text;
        QByteArray m_bytes;
        std::shared_ptr<const rtl::Variant> m_shared;
    };
};

}  // namespace db
