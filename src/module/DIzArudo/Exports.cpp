// The C interface of libDIzArudo.so. Every export catches everything: no C++
// exception may unwind into a C host.
#include "DIzArudo.h"

#include <QString>

#include <exception>

#include "module/DIzArudo/HostStrings.h"
#include "module/DIzArudo/Module.h"
#include "module/DIzArudo/ServerIdentity.h"
#include "rtl/Exception.h"

using namespace DIzArudo;

namespace {

// The reason the last load, unload or resize call failed.
QString& lastError()
{
    // Created on first use and shared by all the exports, so it holds one message at a time.
    static QString text;
    return text;
}

void keepFailure(const QString& message) noexcept
{
    try {
        lastError() = message;
    } catch (...) {
        // If the new message cannot be stored, an empty text is left instead of an older
        // failure's.
        lastError().clear();
    }
}

// Why MvOpStrAlloc made no string of `length` characters from `chars`.
void keepAllocationFailure(const MvOpChar* chars, std::uint32_t length) noexcept
{
    try {
        // Null `chars` with a length of 5 picks the first message. The other refusals, including a
        // length too large for the prefix, are reported as lack of memory.
        const QString reason =
            !chars && length > 0
                ? QStringLiteral(
                      "MvOpStrAlloc: faltan los caracteres de un texto de %1 caracteres.")
                : QStringLiteral("MvOpStrAlloc: no hay memoria para un texto de %1 caracteres.");
        keepFailure(reason.arg(length));
    } catch (...) {
        lastError().clear();
    }
}

// Runs one call of the boundary: clears the last error first, and turns
// every exception into the last error.
template <class Body>
void attempt(Body&& body) noexcept
{
    // Clearing first means that an empty text afterwards stands for success. It also means that a
    // host must read the reason for a failure before it makes the next call that comes through
    // here.
    lastError().clear();
    try {
        body();
    } catch (const rtl::Exception& failure) {
        // This handler stands first because it takes the message as a QString, with no conversion
        // from UTF-8. The last one takes thrown values of any other type.
        keepFailure(failure.message());
    } catch (const std::exception& failure) {
        keepFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        keepFailure(QStringLiteral("Error inesperado en el módulo DIzArudo."));
    }
}

// Serves both flavours: `read` turns one host text into a QString, and `Text` is the pointer type
// it accepts.
template <class Text, class Read>
MvOpHandle load(Read read, const Text& protocol, const Text& alias, const Text& server,
                const Text& user, const Text& password, const Text& company, const Text& parameters,
                const Text& clientVersion) noexcept
{
    // Stays 0 when anything below throws, and 0 is how the host recognises a failed load.
    MvOpHandle handle = 0;
    attempt([&] {
        // The texts are read inside attempt() because building the strings can throw too. The
        // values are matched by position, so their order must follow the members of SessionValues.
        const remote::SessionValues arguments{read(protocol),   read(alias),        read(server),
                                              read(user),       read(password),     read(company),
                                              read(parameters), read(clientVersion)};
        handle = static_cast<MvOpHandle>(Load(arguments));
    });
    return handle;
}

const MvOpChar* moduleText(const char16_t* text, const MvOpChar** variable) noexcept
{
    // Hands out the module's own text, not a copy, so the caller must not free it. The same
    // pointer is also stored in `variable` when one is given.
    const auto* chars = reinterpret_cast<const MvOpChar*>(text);
    if (variable)
        *variable = chars;
    return chars;
}

void freshCopy(MvOpStr* result, const char16_t* text) noexcept
{
    try {
        // The old value of the variable is freed, so it must be null or a string from this
        // module's allocator; an uninitialised variable would be passed to free().
        AssignHostString(result, QString::fromUtf16(text));
    } catch (...) {
        if (result)
            *result = nullptr;
    }
}

}  // namespace

extern "C" {

MvOpStr MvOpStrAlloc(const MvOpChar* chars, uint32_t length)
{
    // This does not go through attempt(), so a successful allocation leaves an earlier error
    // message in place.
    MvOpStr text = AllocHostString(chars, length);
    if (!text)
        keepAllocationFailure(chars, length);
    return text;
}

void MvOpStrFree(MvOpStr text)
{
    FreeHostString(text);
}

uint32_t MvOpStrLen(MvOpStr text)
{
    return HostStringLength(text);
}

void getServerGuidNet(MvOpStr* result)
{
    freshCopy(result, kServerGUIDNet);
}

void getServerNameNet(MvOpStr* result)
{
    freshCopy(result, kServerNameNet);
}

void getServerPublicT(MvOpStr* result)
{
    freshCopy(result, kPublicKeyToken);
}

const MvOpChar* getServerGuidNetW(const MvOpChar** variable)
{
    return moduleText(kServerGUIDNet, variable);
}

const MvOpChar* getServerNameNetW(const MvOpChar** variable)
{
    return moduleText(kServerNameNet, variable);
}

const MvOpChar* getServerPublicTW(const MvOpChar** variable)
{
    return moduleText(kPublicKeyToken, variable);
}

MvOpHandle MvOpLoadDll(int32_t, MvOpStr protocol, MvOpStr alias, MvOpStr server, MvOpStr user,
                       MvOpStr password, MvOpStr company, MvOpStr parameters, MvOpStr clientVersion)
{
    // The unnamed first argument is ignored in both flavours.
    return load(FromHostString, protocol, alias, server, user, password, company, parameters,
                clientVersion);
}

MvOpHandle MvOpLoadDllW(int32_t, const MvOpChar* protocol, const MvOpChar* alias,
                        const MvOpChar* server, const MvOpChar* user, const MvOpChar* password,
                        const MvOpChar* company, const MvOpChar* parameters,
                        const MvOpChar* clientVersion)
{
    return load(FromWideText, protocol, alias, server, user, password, company, parameters,
                clientVersion);
}

void MvOpUnLoadDll(void)
{
    attempt([] { Unload(); });
}

void CambiarTamano(int32_t width, int32_t height)
{
    // The qualifier is needed: the export has the same name and parameters, so the bare name would
    // not single out the module's function.
    attempt([&] { DIzArudo::CambiarTamano(width, height); });
}

void CambiarTamanoW(const MvOpChar* width, const MvOpChar* height)
{
    // The two texts must be counted strings. A plain zero-terminated text will not do, because the
    // length is read from the bytes in front of the characters.
    attempt([&] {
        // Both texts are read before anything changes: one bad text leaves
        // the size as it was.
        const std::int32_t newWidth = DecimalInteger(FromCountedString(width));
        const std::int32_t newHeight = DecimalInteger(FromCountedString(height));
        DIzArudo::CambiarTamano(newWidth, newHeight);
    });
}

void CambiarAltura(int32_t height)
{
    attempt([&] { DIzArudo::CambiarAltura(height); });
}

const MvOpChar* MvOpLastErrorW(void)
{
    // Points into the shared text, so it holds only until the next call that changes the error.
    // Going through attempt() here would clear the message before it could be read.
    return reinterpret_cast<const MvOpChar*>(lastError().utf16());
}

void MvOpLastError(MvOpStr* result)
{
    // Gives the host a copy of its own, which outlasts later calls and is released with
    // MvOpStrFree.
    AssignHostString(result, lastError());
}

}  // extern "C"
