#pragma once

#include "DIzArudo.h"

namespace DIzArudo {

// Identities of the module's application-server counterpart. The .NET ones
// are handed to the host as zero-terminated texts that live as long as the
// library, hence character arrays rather than QStrings.
inline constexpr char16_t kServerGUID[] = u"{9AF20D3D-2980-4730-8786-6358DF1B2DF2}";
inline constexpr char16_t kServerName[] = u"MNmPvaca.MNmPvacaDmr";
inline constexpr char16_t kServerGUIDNet[] = u"{C23192D0-DE5A-45E7-A2BA-CF40383982ED}";
inline constexpr char16_t kServerNameNet[] = u"MNmPvacaBD.MNmPvaca";
inline constexpr char16_t kPublicKeyToken[] = u"7f3a0c6e19b4e2d8";

}  // namespace DIzArudo
