// libDIzArudo.so as a host sees it: loaded with QLibrary, driven through its
// C interface only, with the module's own application object.
#include <gtest/gtest.h>

#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include "DIzArudo.h"
#include "host/ModuleLibrary.h"
#include "support/BackendTest.h"

namespace {

// An entry point of the library, by its own name and type.
#define RESOLVED(function) resolve<decltype(&function)>(#function)

// The module's entry points, resolved once for the whole program.
struct Module {
    // Module is filled by position in get(), so the members and the braces there must keep the
    // same order. Entries that share a type could swap places without a compile error, and a test
    // would then call the wrong export.
    decltype(&MvOpLoadDll) load;
    decltype(&MvOpLoadDllW) loadW;
    decltype(&MvOpUnLoadDll) unload;
    decltype(&CambiarTamano) resize;
    decltype(&CambiarTamanoW) resizeW;
    decltype(&CambiarAltura) resizeHeight;
    decltype(&MvOpLastErrorW) lastErrorW;
    decltype(&MvOpLastError) lastError;
    decltype(&MvOpStrAlloc) strAlloc;
    decltype(&MvOpStrFree) strFree;
    decltype(&getServerGuidNetW) guidW;
    decltype(&getServerNameNetW) nameW;
    decltype(&getServerPublicTW) tokenW;

    // The library is loaded and its names looked up on the first call. Later calls return the same
    // object, so the module's own state carries over from one test to the next unless a test
    // unloads it.
    static const Module& get()
    {
        static const Module module = [] {
            // EXPECT and not ASSERT, because ASSERT returns void and this lambda returns a Module.
            // After a failed load the lookups still run, and each of them reports its own missing
            // name.
            EXPECT_TRUE(library().load()) << library().errorString().toStdString();
            return Module{
                RESOLVED(MvOpLoadDll),       RESOLVED(MvOpLoadDllW),
                RESOLVED(MvOpUnLoadDll),     RESOLVED(CambiarTamano),
                RESOLVED(CambiarTamanoW),    RESOLVED(CambiarAltura),
                RESOLVED(MvOpLastErrorW),    RESOLVED(MvOpLastError),
                RESOLVED(MvOpStrAlloc),      RESOLVED(MvOpStrFree),
                RESOLVED(getServerGuidNetW), RESOLVED(getServerNameNetW),
                RESOLVED(getServerPublicTW),
            };
        }();
        return module;
    }

    template <class F>
    static F resolve(const char* name)
    {
        // The cast checks nothing at run time. RESOLVED protects it by taking the type and the
        // name from the same declaration, so the two cannot drift apart.
        auto function = reinterpret_cast<F>(library().resolve(name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    static QLibrary& library()
    {
        // Nothing here calls QLibrary::unload. The unload member is the module's own export and
        // leaves the library mapped, so the resolved pointers stay good for the whole program.
        static QLibrary instance(QStringLiteral(DIZARUDO_LIBRARY));
        return instance;
    }

    // Reads up to the closing zero and returns a copy, so a text kept by a test does not change
    // when a later call records another error.
    QString lastErrorText() const
    {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(lastErrorW()));
    }
};

// The pointer leads into the buffer of the QString and is good only while that string lives
// unchanged. Pass a named string, or a temporary that lasts until the end of the full call.
const MvOpChar* wide(const QString& text)
{
    return reinterpret_cast<const MvOpChar*>(text.utf16());
}

class ExportsTest : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &morvat::testing::demoSeed(); }
    // Runs after a failed ASSERT as well, so a test that stops halfway still leaves the module
    // unloaded for the next one. Tests that unload by themselves simply unload twice.
    void TearDown() override { module().unload(); }

    static const Module& module() { return Module::get(); }

    // The session's user: the server's login on PostgreSQL; on SQLite, which
    // has none, any.
    QString user() const
    {
        return isPostgreSql() ? testDatabase().user() : QStringLiteral("clerk");
    }

    // Loads over the seeded database with the server's password unless told
    // otherwise.
    MvOpHandle loadW() { return loadW(user(), {}, testDatabase().password()); }
    // An empty alias stands for the seeded database, and any other text is passed on as it is.
    // ALoadNeverMakesADatabaseFile relies on this to name a file that does not exist.
    MvOpHandle loadW(const QString& user, const QString& alias, const QString& password)
    {
        // These texts are named variables because wide() only lends their buffers, which must last
        // until the load returns.
        const QString protocol = QStringLiteral("local");
        const QString database = alias.isEmpty() ? testDatabase().alias() : alias;
        const QString company = QStringLiteral("1");
        const QString version = QStringLiteral("1.0.0;01/02/2025");
        return module().loadW(0, wide(protocol), wide(database), nullptr, wide(user),
                              wide(password), wide(company), nullptr, wide(version));
    }
};

TEST_P(ExportsTest, TheFormIsFoundByItsWindowIdAndResizedThroughBothFlavours)
{
    const MvOpHandle handle = loadW();
    ASSERT_NE(handle, 0u) << module().lastErrorText().toStdString();
    EXPECT_TRUE(module().lastErrorText().isEmpty());
    // The handle is a window id of this same process, so find() can turn it back into the widget.
    // QPointer turns null when the form is destroyed, which the last check of this test needs.
    QPointer<QWidget> form = QWidget::find(static_cast<WId>(handle));
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmPvaca"));
    EXPECT_EQ(form->size(), QSize(814, 454));
    EXPECT_TRUE(form->windowTitle().endsWith(
        QStringLiteral("Programación de Vacaciones Aplazadas/Causadas")));

    // The cases run in order on one form and build on each other. "height alone" expects a width
    // of 640 because the case before it set 640 by 480, and the refused cases expect the 700 by
    // 350 left by "signs and blanks". Moving a case changes what its neighbours must expect.
    const struct {
        const char* what;
        const char* width;  // texts for CambiarTamanoW, or null
        const char* height;
        int plainWidth;  // CambiarTamano when the texts are null; -1: CambiarAltura
        int plainHeight;
        QSize expected;
        const char* error;  // part of the last error, or empty
    } cases[] = {
        {"W texts", "800", "600", 0, 0, {800, 600}, ""},
        {"plain integers", nullptr, nullptr, 640, 480, {640, 480}, ""},
        {"height alone", nullptr, nullptr, -1, 300, {640, 300}, ""},
        {"signs and blanks", "+700", " 350 ", 0, 0, {700, 350}, ""},
        {"a bad width", "80x", "600", 0, 0, {700, 350}, "'80x'"},
        {"a bad height", "800", "$258", 0, 0, {700, 350}, "'$258'"},
        {"an empty text", "", "600", 0, 0, {700, 350}, "no es un valor entero"},
        {"W texts again", "814", "454", 0, 0, {814, 454}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a null width selects the integer exports. The empty text "" is not null, so it goes
        // to the W flavour and is refused there.
        if (c.width) {
            // Both texts are named so that they outlive the call that takes their characters.
            const host::CountedText width(QString::fromUtf8(c.width));
            const host::CountedText height(QString::fromUtf8(c.height));
            module().resizeW(width.chars(), height.chars());
        } else if (c.plainWidth < 0) {
            module().resizeHeight(c.plainHeight);
        } else {
            module().resize(c.plainWidth, c.plainHeight);
        }
        // A refused text changes neither side: with "800" and "$258" the width stays 700, although
        // "800" alone would be a good value.
        EXPECT_EQ(form->size(), c.expected);
        // A resize that works also drops the reason of an earlier one, as "W texts again" shows
        // right after a refused text.
        const QString error = module().lastErrorText();
        if (*c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }

    // Unloaded here and not left to TearDown, so that the end of the form can be checked while the
    // test still holds its pointer.
    module().unload();
    EXPECT_TRUE(form.isNull());
}

TEST_P(ExportsTest, ThePlainFlavourTakesLengthPrefixedStrings)
{
    // The length counts characters, not bytes. Each string made here belongs to the test, which
    // must hand it back to strFree.
    const auto plain = [](const QString& text) {
        return module().strAlloc(wide(text), static_cast<uint32_t>(text.size()));
    };
    MvOpStr texts[] = {plain(QStringLiteral("local")),
                       plain(testDatabase().alias()),
                       nullptr,
                       plain(user()),
                       plain(testDatabase().password()),
                       plain(QStringLiteral("3")),
                       plain(QStringLiteral(" ")),
                       plain(QStringLiteral("1.0;"))};
    const MvOpHandle handle = module().load(7, texts[0], texts[1], texts[2], texts[3], texts[4],
                                            texts[5], texts[6], texts[7]);
    // The strings are freed before the result is looked at: a failed ASSERT then leaks nothing,
    // and the form must live on without the host's texts. The null entry goes through strFree too.
    for (MvOpStr text : texts)
        module().strFree(text);
    ASSERT_NE(handle, 0u) << module().lastErrorText().toStdString();
    ASSERT_NE(QWidget::find(static_cast<WId>(handle)), nullptr);

    // The variable starts with a real string to show that the export replaces its content. With no
    // error it receives an empty string and not null, so reading error[0] is valid.
    MvOpStr error = plain(QStringLiteral("stale"));
    module().lastError(&error);
    EXPECT_EQ(error[0], 0);
    module().strFree(error);
}

TEST_P(ExportsTest, AStringTheAllocatorCannotMakeIsNullWithItsReason)
{
    // There is no closing zero here, so the zero checked below at text[2] has to come from the
    // allocator. The prefix counts bytes in 32 bits, and 0xFFFFFFFF characters would need
    // 0x1FFFFFFFE of them.
    const MvOpChar chars[] = {'a', 'b'};
    const struct {
        const char* what;
        const MvOpChar* chars;
        uint32_t length;
        const char* reason;  // part of the last error, or empty: the string is made
    } cases[] = {
        {"no characters for a length", nullptr, 3, "faltan los caracteres de un texto de 3"},
        {"a length beyond the prefix", chars, 0xFFFFFFFFu, "no hay memoria"},
        {"no characters for nothing", nullptr, 0, ""},
        {"two characters", chars, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Unloading clears the last error. A successful strAlloc does not, so without this line
        // "no characters for nothing" would still find the reason of the case before it.
        module().unload();
        MvOpStr text = module().strAlloc(c.chars, c.length);
        const QString error = module().lastErrorText();
        if (*c.reason) {
            EXPECT_EQ(text, nullptr);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        } else {
            // ASSERT, because the next line reads through the pointer.
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text[c.length], 0);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        module().strFree(text);
    }

    // A string that is made leaves the reason of an earlier failure.
    EXPECT_EQ(module().strAlloc(nullptr, 1), nullptr);
    MvOpStr made = module().strAlloc(chars, 1);
    EXPECT_TRUE(module().lastErrorText().contains(QStringLiteral("faltan los caracteres")));
    module().strFree(made);
}

TEST_P(ExportsTest, AFailedLoadAnswersZeroAndKeepsTheReason)
{
    // The empty alias of the first case means the seeded database, so the user is the only thing
    // wanting there.
    const struct {
        const char* what;
        const char* user;
        const char* alias;
        const char* reason;
    } cases[] = {
        {"no user", "", "", "No se indicó el usuario de la sesión."},
        {"no database", "clerk", "/nonexistent-folder/sub/x.sqlite", "x.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The password is a text that occurs nowhere else, so finding it in the reason could only
        // mean that the message gave it away.
        EXPECT_EQ(loadW(QString::fromUtf8(c.user), QString::fromUtf8(c.alias),
                        QStringLiteral("pw-que-no-se-ve")),
                  0u);
        const QString reason = module().lastErrorText();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("pw-que-no-se-ve")));

        // The plain flavour may start from a null variable. Reading the error through the W
        // flavour just before has not cleared it, so both give the same text.
        MvOpStr copy = nullptr;
        module().lastError(&copy);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(copy)), reason);
        module().strFree(copy);

        // The data modules created before the failure stay until the unload.
        EXPECT_EQ(loadW(), 0u);
        EXPECT_TRUE(module().lastErrorText().contains(QStringLiteral("ya está cargado")));
        module().unload();
        EXPECT_TRUE(module().lastErrorText().isEmpty());
    }
}

TEST_P(ExportsTest, ALoadNeverMakesADatabaseFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nueva.sqlite"));

    // Opening a missing SQLite file normally creates it, so the load has to refuse the path before
    // that happens.
    EXPECT_EQ(loadW(QStringLiteral("clerk"), missing, {}), 0u);

    EXPECT_TRUE(module().lastErrorText().contains(QStringLiteral("morvat-seed")))
        << module().lastErrorText().toStdString();
    // The whole folder is listed, not just the one name, so a side file left under another name
    // fails the test as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_P(ExportsTest, CallsOutOfOrderAreHarmlessAndIdentitiesNeverChange)
{
    // The texts are copied into QStrings, so the later comparisons are about content and not about
    // addresses. Passing null asks for the returned pointer alone.
    const auto identities = [] {
        return QStringList{
            QString::fromUtf16(reinterpret_cast<const char16_t*>(module().guidW(nullptr))),
            QString::fromUtf16(reinterpret_cast<const char16_t*>(module().nameW(nullptr))),
            QString::fromUtf16(reinterpret_cast<const char16_t*>(module().tokenW(nullptr)))};
    };
    const QStringList before = identities();
    EXPECT_EQ(before, (QStringList{QStringLiteral("{C23192D0-DE5A-45E7-A2BA-CF40383982ED}"),
                                   QStringLiteral("MNmPvacaBD.MNmPvaca"),
                                   QStringLiteral("7f3a0c6e19b4e2d8")}));

    const host::CountedText size(QStringLiteral("100"));
    module().resize(100, 100);
    module().resizeW(size.chars(), size.chars());
    module().resizeHeight(100);
    module().unload();
    module().unload();
    EXPECT_TRUE(module().lastErrorText().isEmpty());

    const MvOpHandle handle = loadW();
    ASSERT_NE(handle, 0u) << module().lastErrorText().toStdString();
    EXPECT_EQ(identities(), before);
    // The second load is refused with zero, and the form of the first one must survive the
    // refusal.
    EXPECT_EQ(loadW(), 0u);
    EXPECT_NE(QWidget::find(static_cast<WId>(handle)), nullptr);
    module().unload();
    module().unload();
    // This resize comes after the last unload, so the empty error below also shows that resizing
    // without a form records nothing.
    module().resize(100, 100);
    EXPECT_TRUE(module().lastErrorText().isEmpty());
    EXPECT_EQ(identities(), before);
}

MORVAT_INSTANTIATE_BACKENDS(ExportsTest);

}  // namespace
