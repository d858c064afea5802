#pragma once

#include <QString>

#include "DIzArudo.h"

namespace DIzArudo {

// The plain flavour's length-prefixed strings: a 4-byte byte count, the
// characters, a zero character. The pointer handed out points at the
// characters. Null when memory is exhausted, when the length does not fit
// the prefix, or when `chars` is null for a length above 0.
MvOpStr AllocHostString(const MvOpChar* chars, std::uint32_t length) noexcept;
void FreeHostString(MvOpStr text) noexcept;
std::uint32_t HostStringLength(MvOpStr text) noexcept;
QString FromHostString(MvOpStr text);
// Frees what *variable held and stores a new copy of `text` in it.
void AssignHostString(MvOpStr* variable, const QString& text) noexcept;

// A "W"-flavour text; null is the empty text.
QString FromWideText(const MvOpChar* text);

// The host framework's reference-counted string: the characters are
// preceded by code page (16 bits), element size (16 bits), reference count
// (32 bits) and length in characters (32 bits), in that order. Null is the
// empty text.
QString FromCountedString(const MvOpChar* text);

}  // namespace DIzArudo
