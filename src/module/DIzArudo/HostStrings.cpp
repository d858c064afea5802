/*
 * Allocates, measures and frees length-prefixed strings, and turns the host's text forms into
 * QString. A prefixed string's pointer lies four bytes inside its malloc block, so freeing and
 * measuring step back to the prefix and must be given only pointers made by AllocHostString, or
 * null.
 */
#include "module/DIzArudo/HostStrings.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace DIzArudo {

namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);

std::uint32_t* prefixOf(MvOpStr text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefixBytes);
}

}  // namespace

MvOpStr AllocHostString(const MvOpChar* chars, std::uint32_t length) noexcept
{
    if (!chars && length > 0)
        return nullptr;
    // Keeps prefix, characters and terminator within 32 bits: the longest text allowed has
    // 2147483644 characters, and 4 + 4294967288 + 2 still fits.
    if (length > (std::numeric_limits<std::uint32_t>::max() - kPrefixBytes) / 2 - 1)
        return nullptr;
    const std::size_t bytes = std::size_t{length} * sizeof(MvOpChar);
    auto* block = static_cast<char*>(std::malloc(kPrefixBytes + bytes + sizeof(MvOpChar)));
    if (!block)
        return nullptr;
    // The prefix counts bytes without the terminator: "hola" stores 8 in a block of 4 + 8 + 2 = 14
    // bytes.
    const auto byteCount = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteCount, kPrefixBytes);
    auto* text = reinterpret_cast<MvOpStr>(block + kPrefixBytes);
    if (length > 0)
        std::memcpy(text, chars, bytes);
    text[length] = 0;
    return text;
}

void FreeHostString(MvOpStr text) noexcept
{
    if (text)
        std::free(prefixOf(text));
}

std::uint32_t HostStringLength(MvOpStr text) noexcept
{
    return text ? *prefixOf(text) / sizeof(MvOpChar) : 0;
}

QString FromHostString(MvOpStr text)
{
    // The length comes from the prefix, so zero characters inside the text survive; null has
    // length 0.
    return QString(reinterpret_cast<const QChar*>(text), HostStringLength(text));
}

void AssignHostString(MvOpStr* variable, const QString& text) noexcept
{
    if (!variable)
        return;
    // If the allocation then fails, the variable ends up null and not pointing at freed memory.
    FreeHostString(*variable);
    *variable = AllocHostString(text.utf16(), static_cast<std::uint32_t>(text.size()));
}

QString FromWideText(const MvOpChar* text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

QString FromCountedString(const MvOpChar* text)
{
    if (!text)
        return QString();
    std::int32_t length = 0;
    // Copied bytewise, so the address needs no particular alignment. A negative length is read as
    // empty below.
    std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof(length), sizeof(length));
    return QString(reinterpret_cast<const QChar*>(text), length > 0 ? length : 0);
}

}  // namespace DIzArudo
