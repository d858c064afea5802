/*
 * DIzArudo — "Programación de Vacaciones Aplazadas/Causadas" module of the
 * Morvat suite: the C interface a host program loads (libDIzArudo.so).
 *
 * Conventions
 *
 *   Characters. Every text is UTF-16 in host byte order (MvOpChar).
 *
 *   Two string forms.
 *   - MvOpStr (plain flavour): a pointer to the characters of a
 *     length-prefixed string: the 4 bytes before the characters hold the
 *     length in BYTES (not characters), and a zero character follows them.
 *     Only MvOpStrAlloc makes such strings and only MvOpStrFree releases
 *     them. A null MvOpStr is the empty text.
 *   - "W" flavour: plain zero-terminated UTF-16 pointers; null is the empty
 *     text.
 *
 *   Ownership. The module copies every text argument on entry and never
 *   frees or keeps the caller's strings. A plain-flavour result is written
 *   into the caller's variable (the extra last argument): the module frees
 *   what the variable held (with MvOpStrFree) and stores a new string that
 *   the caller then owns. The texts that the "W" identity functions hand out
 *   belong to the module: they stay valid while the library is loaded and
 *   must not be freed or changed.
 *
 *   Calling order. The identity functions and the string allocator may be
 *   called at any time, also before a load.
 *
 *   Failures. No C++ exception crosses this interface.
 */
#ifndef DIZARUDO_H
#define DIZARUDO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(DIZARUDO_BUILDING) && defined(__GNUC__)
#define DIZARUDO_API __attribute__((visibility("default")))
#else
#define DIZARUDO_API
#endif

typedef uint16_t MvOpChar;
typedef MvOpChar* MvOpStr;

/* A new plain-flavour string holding `length` characters copied from
 * `chars` (which may be null when length is 0). Returns null when memory is
 * exhausted. */
DIZARUDO_API MvOpStr MvOpStrAlloc(const MvOpChar* chars, uint32_t length);
/* Releases a string made by MvOpStrAlloc; null is ignored. */
DIZARUDO_API void MvOpStrFree(MvOpStr text);
/* Length in characters of a plain-flavour string (0 for null). */
DIZARUDO_API uint32_t MvOpStrLen(MvOpStr text);

/* Identity of the module's application-server counterpart for servers of
 * the .NET kind. Plain flavour: a fresh copy in *result (the caller owns it;
 * what *result held is freed). "W" flavour: the module's own text, also
 * stored in *variable when it is not null. */
DIZARUDO_API void getServerGuidNet(MvOpStr* result);
DIZARUDO_API void getServerNameNet(MvOpStr* result);
DIZARUDO_API void getServerPublicT(MvOpStr* result);
DIZARUDO_API const MvOpChar* getServerGuidNetW(const MvOpChar** variable);
DIZARUDO_API const MvOpChar* getServerNameNetW(const MvOpChar** variable);
DIZARUDO_API const MvOpChar* getServerPublicTW(const MvOpChar** variable);

#ifdef __cplusplus
}
#endif

#endif /* DIZARUDO_H */
