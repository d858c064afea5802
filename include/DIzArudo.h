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
 *   Counted strings (CambiarTamanoW only): the host framework's
 *   reference-counted string, passed as a pointer to its characters, which
 *   are preceded by code page (16 bits), element size (16 bits), reference
 *   count (32 bits) and length in characters (32 bits). The module reads it
 *   and never changes its reference count.
 *
 *   Threads. The load, unload, resize and last-error functions are called on
 *   the thread of the host's QApplication, which must exist before the
 *   load: the module's window is a QWidget of the host's process.
 *
 *   Calling order. The identity functions and the string allocator may be
 *   called at any time, also before a load. Then MvOpLoadDll or MvOpLoadDllW
 *   once; CambiarTamano, CambiarTamanoW and CambiarAltura any number of
 *   times while loaded; MvOpUnLoadDll once, before the library is released
 *   (also after a load that failed: it destroys what that load created).
 *   Out of order, nothing breaks: a resize without a load in place and an
 *   unload without one do nothing; a second load while one is in place is
 *   refused.
 *
 *   Failures. No C++ exception crosses this interface. A load that fails
 *   returns 0; a resize whose text is no decimal integer leaves the size as
 *   it was; a string MvOpStrAlloc cannot make is null. Each time the
 *   reason, a Spanish text for the user, is kept
 *   until the next call of a load, unload or resize function, each of which
 *   first clears it: MvOpLastErrorW and MvOpLastError hand it out (empty
 *   after a call that succeeded).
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
 * `chars` (which may be null when length is 0). Returns null when `chars`
 * is null for a length above 0 or memory is exhausted; the reason then
 * replaces the last error (a string that is made leaves it as it was). */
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

/* The native window id of a QWidget (QWidget::winId()). */
typedef uintptr_t MvOpHandle;

/* Loads the module for one session: stores the session values, creates the
 * module's objects and returns the native window id of its form, which the
 * host finds with QWidget::find() and embeds; 0 when the load failed (see
 * the last error). `ignored` is not used. The texts, in order: protocol
 * ("local", or empty, for the in-process server), connection alias (a SQLite
 * path or "sqlite:PATH", a postgresql:// URI or a PostgreSQL database name),
 * server, user, password (kept in memory only), company code, free
 * parameter text, and client version and date as "VERSION;DATE". */
DIZARUDO_API MvOpHandle MvOpLoadDll(int32_t ignored, MvOpStr protocol, MvOpStr alias,
                                    MvOpStr server, MvOpStr user, MvOpStr password, MvOpStr company,
                                    MvOpStr parameters, MvOpStr clientVersion);
DIZARUDO_API MvOpHandle MvOpLoadDllW(int32_t ignored, const MvOpChar* protocol,
                                     const MvOpChar* alias, const MvOpChar* server,
                                     const MvOpChar* user, const MvOpChar* password,
                                     const MvOpChar* company, const MvOpChar* parameters,
                                     const MvOpChar* clientVersion);

/* Closes and destroys the form, then the module's data modules. */
DIZARUDO_API void MvOpUnLoadDll(void);

/* The host frame's new size in pixels, width first; negative counts as 0.
 * CambiarTamanoW takes both as counted strings holding decimal integers
 * (optional sign). CambiarAltura changes the height only. */
DIZARUDO_API void CambiarTamano(int32_t width, int32_t height);
DIZARUDO_API void CambiarTamanoW(const MvOpChar* width, const MvOpChar* height);
DIZARUDO_API void CambiarAltura(int32_t height);

/* Why the last load, unload or resize call failed; the empty text when it
 * succeeded. The "W" flavour hands out the module's own zero-terminated
 * text, valid until the next load, unload or resize call; the plain flavour
 * a fresh copy in *result (what *result held is freed). */
DIZARUDO_API const MvOpChar* MvOpLastErrorW(void);
DIZARUDO_API void MvOpLastError(MvOpStr* result);

#ifdef __cplusplus
}
#endif

#endif /* DIZARUDO_H */
