// The C interface of libDIzArudo.so. Every export catches everything: no C++
// exception may unwind into a C host.
#include "DIzArudo.h"

#include <QString>

#include "module/DIzArudo/HostStrings.h"
#include "module/DIzArudo/ServerIdentity.h"

using namespace DIzArudo;

namespace {

const MvOpChar* moduleText(const char16_t* text, const MvOpChar** variable) noexcept
{
    const auto* chars = reinterpret_cast<const MvOpChar*>(text);
    if (variable)
        *variable = chars;
    return chars;
}

void freshCopy(MvOpStr* result, const char16_t* text) noexcept
{
    try {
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
    return AllocHostString(chars, length);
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

}  // extern "C"
