/* A plain C host: loads the module with dlopen and asks for the identities,
 * which must answer without any load and without a Qt application. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "DIzArudo.h"

/* Raised by expect() and read by main(), which turns it into the exit status. */
static int failures = 0;

/* The loop stops at the first difference, so a shorter actual text ends the comparison at its own
   zero and is not read past it. The final test rejects a longer one. Expected texts must be plain
   ASCII, since each char is widened as it is. */
static int sameText(const MvOpChar* actual, const char* expected)
{
    size_t i = 0;
    for (; expected[i] != '\0'; ++i)
        if (actual[i] != (MvOpChar)expected[i])
            return 0;
    return actual[i] == 0;
}

static void expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

typedef const MvOpChar* (*WideIdentity)(const MvOpChar**);
typedef void (*PlainIdentity)(MvOpStr*);

int main(void)
{
    /* RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, and not later in
       the middle of a call. */
    void* module = dlopen(DIZARUDO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    static const struct {
        const char* wide;
        const char* plain;
        const char* value;
    } identities[] = {
        {"getServerGuidNetW", "getServerGuidNet", "{C23192D0-DE5A-45E7-A2BA-CF40383982ED}"},
        {"getServerNameNetW", "getServerNameNet", "MNmPvacaBD.MNmPvaca"},
        {"getServerPublicTW", "getServerPublicT", "7f3a0c6e19b4e2d8"},
    };
    MvOpStr (*strAlloc)(const MvOpChar*, uint32_t) =
        (MvOpStr(*)(const MvOpChar*, uint32_t))dlsym(module, "MvOpStrAlloc");
    void (*strFree)(MvOpStr) = (void (*)(MvOpStr))dlsym(module, "MvOpStrFree");
    uint32_t (*strLen)(MvOpStr) = (uint32_t(*)(MvOpStr))dlsym(module, "MvOpStrLen");
    expect(strAlloc && strFree && strLen, "string allocator exported");
    /* The loop below calls through all three pointers, so going on without one would crash. */
    if (failures)
        return 1;

    for (size_t i = 0; i < sizeof identities / sizeof identities[0]; ++i) {
        WideIdentity wide = (WideIdentity)dlsym(module, identities[i].wide);
        PlainIdentity plain = (PlainIdentity)dlsym(module, identities[i].plain);
        expect(wide && plain, identities[i].wide);
        if (!wide || !plain)
            continue;

        const MvOpChar* variable = NULL;
        const MvOpChar* answer = wide(&variable);
        expect(answer == variable, "W identity stores its answer in the caller's variable");
        expect(sameText(answer, identities[i].value), identities[i].wide);
        expect(wide(NULL) == answer, "W identity hands out the module's own text every time");

        /* The plain flavour frees what the variable held and hands out a new string. */
        const MvOpChar old[] = {'x', 'y'};
        /* The variable holds a real string for the plain flavour to free, so only the new one is
           left to release at the end. */
        MvOpStr result = strAlloc(old, 2);
        plain(&result);
        expect(result != NULL && sameText(result, identities[i].value), identities[i].plain);
        expect(strLen(result) == strlen(identities[i].value), "length prefix counts characters");
        /* The prefix is the 32-bit value right before the characters. For "MNmPvacaBD.MNmPvaca"
           MvOpStrLen gives 19 and the prefix holds 38. */
        expect(((const uint32_t*)result)[-1] == 2 * strlen(identities[i].value),
               "prefix holds bytes");
        strFree(result);
    }

    /* Closed last, because the W answers point to text of the module itself. */
    dlclose(module);
    if (failures == 0)
        printf("identity_from_c: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
