/*
 * Keeps one value in a union whose live member is told by the type tag alone, through storageOf().
 * Trivial members are assigned directly, while texts, blobs and shared Variants are built with
 * placement new and destroyed by hand. Tag and member must therefore change together: the object
 * helpers here expect a target that holds no object, and the header's inline functions settle the
 * tags around some of them.
 */
#include "db/Cell.h"

#include <array>
#include <new>

namespace db {

using rtl::VarType;

namespace {

constexpr std::size_t kLatin1Letters = 256;

const std::array<QString, kLatin1Letters>& latin1Letters()
{
    // Built once, on the first call; later cells take a QString that shares the entry's data
    // instead of allocating.
    static const std::array<QString, kLatin1Letters> letters = [] {
        std::array<QString, kLatin1Letters> made;
        for (std::size_t letter = 0; letter < made.size(); ++letter)
            made[letter] = QString(QChar(static_cast<char16_t>(letter)));
        return made;
    }();
    return letters;
}

}  // namespace

// "A" (code 65) comes back as the shared entry 65; an empty text, a longer one or a character from
// 256 up comes back as it was given.
QString Cell::pooled(QString text)
{
    // Read through at(): a non-const read would copy a text shared with the caller.
    if (text.size() == 1 && text.at(0).unicode() < kLatin1Letters)
        return latin1Letters()[text.at(0).unicode()];
    return text;
}

// The integer member is made live first, so the object cases below construct over a trivial value
// that needs no destructor.
Cell::Cell(const rtl::Variant& value) : m_type(value.type()), m_integer(0)
{
    switch (storageOf(m_type)) {
        case Storage::None:
            m_type = VarType::Null;
            break;
        case Storage::Integer:
            m_integer = value.toInt64();
            break;
        case Storage::Float:
            m_float = m_type == VarType::Date ? value.toDate() : value.toDouble();
            break;
        case Storage::Boolean:
            m_boolean = value.toBool();
            break;
        case Storage::Text:
            new (&m_text) QString(pooled(value.toString()));
            break;
        case Storage::Bytes:
            new (&m_bytes) QByteArray(value.toByteArray());
            break;
        case Storage::Shared:
            // The Variant is const, so copies of the cell can share it: copying the cell copies
            // only the pointer.
            new (&m_shared)
                std::shared_ptr<const rtl::Variant>(std::make_shared<rtl::Variant>(value));
            break;
    }
}

Cell& Cell::operator=(const Cell& other)
{
    // Assigning a cell to itself must do nothing, as destroy() would drop the value before it was
    // copied.
    if (this != &other) {
        destroy();
        ownsObject(other.m_type) ? copyFrom(other) : copyTrivial(other);
    }
    return *this;
}

// Leaves the tag as it was, so the caller must change it or build a new object before the
// destructor runs, or the object would be destroyed twice.
void Cell::destroyObject() noexcept
{
    switch (storageOf(m_type)) {
        case Storage::Text:
            m_text.~QString();
            break;
        case Storage::Bytes:
            m_bytes.~QByteArray();
            break;
        case Storage::Shared:
            m_shared.~shared_ptr();
            break;
        default:
            break;
    }
}

// Expects `other` to own an object and this cell to own none. The tag is set last, once the object
// exists.
void Cell::copyFrom(const Cell& other)
{
    switch (storageOf(other.m_type)) {
        case Storage::Text:
            new (&m_text) QString(other.m_text);
            break;
        case Storage::Bytes:
            new (&m_bytes) QByteArray(other.m_bytes);
            break;
        default:
            new (&m_shared) std::shared_ptr<const rtl::Variant>(other.m_shared);
            break;
    }
    m_type = other.m_type;
}

void Cell::moveObjectFrom(Cell& other) noexcept
{
    switch (storageOf(other.m_type)) {
        case Storage::Text:
            new (&m_text) QString(std::move(other.m_text));
            break;
        case Storage::Bytes:
            new (&m_bytes) QByteArray(std::move(other.m_bytes));
            break;
        default:
            new (&m_shared) std::shared_ptr<const rtl::Variant>(std::move(other.m_shared));
            break;
    }
    // A moved-from object still needs its destructor. The tag of `other` must still name its kind
    // here; takeFrom() sets both tags afterwards.
    other.destroyObject();
}

rtl::Variant Cell::toVariant() const
{
    // Integer kinds share one member, so they are handled together and the tag restores the exact
    // kind.
    if (storageOf(m_type) == Storage::Integer)
        return rtl::Variant::fromInteger(m_type, m_integer);
    switch (m_type) {
        case VarType::Null:
            return rtl::Variant::Null();
        case VarType::Single:
            // The double came from a Single or stands for one, so it is narrowed back to that
            // kind.
            return rtl::Variant(static_cast<float>(m_float));
        case VarType::Double:
            return rtl::Variant(m_float);
        case VarType::Date:
            return rtl::Variant::FromDate(m_float);
        case VarType::Boolean:
            return rtl::Variant(m_boolean);
        case VarType::String:
            return rtl::Variant(m_text);
        case VarType::Blob:
            return rtl::Variant(m_bytes);
        default:
            // Only the kinds stored as a shared Variant get this far.
            return *m_shared;
    }
}

double Cell::number() const
{
    switch (storageOf(m_type)) {
        case Storage::Integer:
            return static_cast<double>(m_integer);
        case Storage::Float:
            return m_float;
        default:
            return toVariant().toDouble();
    }
}

bool Cell::boolean() const
{
    return m_type == VarType::Boolean ? m_boolean : toVariant().toBool();
}

}  // namespace db
