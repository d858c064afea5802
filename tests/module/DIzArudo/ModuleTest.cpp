// The load, unload and resizes behind the C exports, in process: the host
// globals written, the creation and teardown order, failures in the base
// form's creation, and the texts the boundary reads.
#include <gtest/gtest.h>

#include <QEvent>
#include <QPointer>

#include <memory>
#include <thread>

#include "module/DIzArudo/Module.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "support/BackendTest.h"
#include "vcl/ScriptedDialogs.h"

using UGnLibre::TDtmGnLibre;
using UNmPvaca::TFrmNmPvaca;

namespace {

using namespace DIzArudo;
using namespace Qt::StringLiterals;

// Records the close of the form and the destruction of every object, in order.
class Witness : public QObject {
public:
    // The name is copied now, because the object is already being torn down when destroyed is
    // emitted. Using this as the context drops the connection if the witness goes first.
    void watch(QObject* object)
    {
        const QString name = object->objectName();
        object->installEventFilter(this);
        connect(object, &QObject::destroyed, this,
                [this, name] { log << QStringLiteral("destroyed ") + name; });
    }

    // Returning false lets the event go on to the form, so watching does not alter the close.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            log << QStringLiteral("closed ") + watched->objectName();
        return false;
    }

    QStringList log;
};

QStringList namesOf(const QList<QObject*>& objects)
{
    QStringList names;
    for (const QObject* object : objects)
        names << object->objectName();
    return names;
}

class ModuleTest : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &morvat::testing::demoSeed(); }
    // Runs before the fixture's members are destroyed, so the unload still finds m_application,
    // where the load put its components.
    void TearDown() override { Unload(); }

    // The session's login: the server's on PostgreSQL; on SQLite, which has
    // none, any.
    QString user() const { return isPostgreSql() ? testDatabase().user() : u"clerk"_s; }
    // The made-up password must not be empty. One test checks that a failure message does not
    // contain it, and every text contains the empty string.
    QString password() const { return isPostgreSql() ? testDatabase().password() : u"s3creto"_s; }

    // Every value here comes back in a check: the company "2" as the application's tag, P1 as the
    // only free parameter, the quoted phrase as the condition, and the client version as two texts
    // cut at the semicolon.
    remote::SessionValues arguments() const
    {
        remote::SessionValues a;
        a.protocol = QStringLiteral("local");
        a.alias = testDatabase().alias();
        a.user = user();
        a.password = password();
        a.company = QStringLiteral("2");
        a.parameters = QStringLiteral("P1 \"AND COD_EMPR = 2\"");
        a.clientVersion = QStringLiteral("4.1.7;15/03/2024");
        return a;
    }

    // The order of these members matters. m_scoped refers to m_dialogs and so comes after it, and
    // as members die in reverse, the application goes while the scripted dialogs are still in
    // place.
    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    vcl::Application m_application;
};

TEST(SplitClientVersion, SplitsAtTheFirstSemicolonOnly)
{
    const struct {
        const char* text;
        const char* version;
        const char* date;
    } cases[] = {
        {"V;D", "V", "D"}, {";D", "", "D"}, {"V;", "V", ""},
        {"V", "V", ""},    {"", "", ""},    {"V;D;X", "V", "D;X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ClientVersion split = SplitClientVersion(QString::fromUtf8(c.text));
        EXPECT_EQ(split.version, QString::fromUtf8(c.version));
        EXPECT_EQ(split.date, QString::fromUtf8(c.date));
    }
}

TEST(DecimalInteger, ReadsSignedDecimalsAndRefusesTheRest)
{
    // "0600" gives 600 and not 384, so a leading zero does not mean octal. 2147483647 is the
    // largest 32-bit value, and one more is refused below.
    const struct {
        const char* text;
        std::int32_t value;
    } accepted[] = {
        {"800", 800}, {" -5 ", -5}, {"+7", 7}, {"0600", 600}, {"2147483647", 2147483647}};
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalInteger(QString::fromUtf8(c.text)), c.value);
    }
    // Blanks are accepted around the number but not between sign and digits, as "- 5" shows.
    // Hexadecimal is refused in both spellings.
    for (const char* text : {"", " ", "80x", "$1F", "0x10", "1.5", "2147483648", "- 5"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DecimalInteger(QString::fromUtf8(text)), rtl::EConvertError);
    }
}

TEST_P(ModuleTest, LoadCreatesInOrderAndUnloadDestroysInReverse)
{
    const WId handle = Load(arguments());

    // The components are listed in creation order. The unload must take them down the other way
    // round, because the form comes last.
    EXPECT_EQ(namesOf(m_application.components()),
              (QStringList{QStringLiteral("DtmGnLibre"), QStringLiteral("DtmNmPvaca"),
                           QStringLiteral("FrmNmPvaca")}));
    TFrmNmPvaca* form = VacationForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(handle, form->winId());
    EXPECT_EQ(form->size(), QSize(814, 454));
    EXPECT_FALSE(form->actualiza());
    EXPECT_EQ(m_application.tag(), 2);

    using namespace OMvGnProceOP;
    EXPECT_EQ(gStAliasCnx, testDatabase().alias());
    EXPECT_EQ(gStParUsu, user());
    EXPECT_EQ(gStParPas, password());
    EXPECT_EQ(gStParHpv, QStringLiteral("AND COD_EMPR = 2"));
    EXPECT_EQ(gSlParams, QStringList{QStringLiteral("P1")});
    EXPECT_EQ(gStVersionCliente, QStringLiteral("4.1.7"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("15/03/2024"));
    EXPECT_EQ(gStServerGUID, QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}"));
    EXPECT_EQ(gStServerName, QStringLiteral("MNmPvaca.MNmPvacaDmr"));
    EXPECT_EQ(gStServerGUIDNet, QStringLiteral("{C23192D0-DE5A-45E7-A2BA-CF40383982ED}"));
    EXPECT_EQ(gStServerNameNet, QStringLiteral("MNmPvacaBD.MNmPvaca"));
    EXPECT_EQ(gStPublicKeyToken, QStringLiteral("7f3a0c6e19b4e2d8"));
    EXPECT_EQ(gStNombProg, QStringLiteral("MNmPvaca"));

    TDtmGnLibre* library = LibraryDataModule();
    ASSERT_NE(library, nullptr);
    // The library data module holds the user in upper case, "CLERK" for "clerk", while the host
    // global above keeps it as it was given.
    EXPECT_EQ(library->gStCodUsua, user().toUpper());
    EXPECT_EQ(library->gStCodProg, QStringLiteral("MNmPvaca"));
    EXPECT_EQ(library->gStTituloRpt, QStringLiteral("Reporte de Errores de MNmPvaca"));
    EXPECT_TRUE(library->gStRptDefinicion.isEmpty());

    // The objects are watched in creation order, so the reversed log can only come from the
    // unload. Just the form has a close entry, as the data modules are not windows.
    Witness witness;
    for (QObject* object : m_application.components())
        witness.watch(object);
    Unload();
    EXPECT_EQ(witness.log,
              (QStringList{
                  QStringLiteral("closed FrmNmPvaca"), QStringLiteral("destroyed FrmNmPvaca"),
                  QStringLiteral("destroyed DtmNmPvaca"), QStringLiteral("destroyed DtmGnLibre")}));
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(m_application.components().isEmpty());
}

TEST_P(ModuleTest, ABlankFreeParameterTextLeavesTheListAndTheText)
{
    const struct {
        const char* text;
        QStringList params;
        const char* condition;
    } cases[] = {
        {"   ", {QStringLiteral("kept")}, "   "},
        {"\t\r\n", {QStringLiteral("kept")}, "\t\r\n"},
        {"a  b", {QStringLiteral("a"), QStringLiteral("b")}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The globals outlast an unload, so the list is set anew for each case. A text made only
        // of blanks and control characters is not split: the list stays and the raw text becomes
        // the condition. "a  b" is split, replaces the list and leaves the condition empty.
        OMvGnProceOP::gSlParams = {QStringLiteral("kept")};
        remote::SessionValues a = arguments();
        a.parameters = QString::fromUtf8(c.text);
        Load(a);
        EXPECT_EQ(OMvGnProceOP::gSlParams, c.params);
        EXPECT_EQ(OMvGnProceOP::gStParHpv, QString::fromUtf8(c.condition));
        // Without this the next round's load would be refused.
        Unload();
    }
}

TEST_P(ModuleTest, AFailureInTheBaseFormsCreationKeepsWhatCameBefore)
{
    const struct {
        const char* what;
        const char* user;
        const char* alias;  // empty: the seeded database
        const char* message;
    } cases[] = {
        {"user code too long", "demasiadolargo", "", "se admiten a lo sumo 8"},
        {"database cannot be opened", "clerk", "/nonexistent-folder/sub/x.sqlite", "x.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remote::SessionValues a = arguments();
        // "demasiadolargo" has 14 characters, above the limit of 8.
        a.user = QString::fromUtf8(c.user);
        if (*c.alias)
            a.alias = QString::fromUtf8(c.alias);
        try {
            Load(a);
            ADD_FAILURE() << "loaded";
        } catch (const rtl::Exception& failure) {
            EXPECT_TRUE(failure.message().contains(QString::fromUtf8(c.message)))
                << failure.message().toStdString();
            EXPECT_FALSE(failure.message().contains(password()));
        }
        // Both data modules are created before the form, so a failure in the form's creation
        // leaves these two and no form.
        EXPECT_EQ(namesOf(m_application.components()),
                  (QStringList{QStringLiteral("DtmGnLibre"), QStringLiteral("DtmNmPvaca")}));
        EXPECT_EQ(VacationForm(), nullptr);
        EXPECT_TRUE(Loaded());
        // A load in place, even a failed one, refuses another until the unload.
        EXPECT_THROW(Load(arguments()), rtl::Exception);

        Witness witness;
        for (QObject* object : m_application.components())
            witness.watch(object);
        // Called while the module counts as loaded but has no form, a state that only a failed
        // load leaves. The resize must cope with it.
        CambiarTamano(10, 10);
        Unload();
        EXPECT_EQ(witness.log, (QStringList{QStringLiteral("destroyed DtmNmPvaca"),
                                            QStringLiteral("destroyed DtmGnLibre")}));
        EXPECT_FALSE(Loaded());
    }
}

TEST_P(ModuleTest, CallsOutOfOrderDoNothing)
{
    CambiarTamano(100, 100);
    CambiarAltura(100);
    Unload();
    Unload();
    EXPECT_FALSE(Loaded());

    Load(arguments());
    // A QPointer and not a plain one, since the form is gone by the time it is looked at.
    QPointer<TFrmNmPvaca> form = VacationForm();
    Unload();
    EXPECT_TRUE(form.isNull());
    CambiarTamano(100, 100);
    Unload();
    EXPECT_TRUE(m_application.components().isEmpty());
}

TEST_P(ModuleTest, ALoadFromAnotherThreadIsRefusedBeforeAnythingIsWritten)
{
    // A marker that a load would overwrite with the user, so finding it intact shows that the
    // thread was checked before the globals were written.
    OMvGnProceOP::gStParUsu = QStringLiteral("untouched");
    QString refusal;
    std::thread other([&] {
        // The exception has to be caught inside the thread, because one that leaves a thread's
        // function ends the program.
        try {
            Load(arguments());
        } catch (const rtl::Exception& failure) {
            refusal = failure.message();
        }
    });
    // Joined before refusal is read, so the two threads do not touch the string at the same time.
    other.join();
    EXPECT_TRUE(refusal.contains(QStringLiteral("hilo"))) << refusal.toStdString();
    EXPECT_EQ(OMvGnProceOP::gStParUsu, QStringLiteral("untouched"));
    EXPECT_FALSE(Loaded());
}

MORVAT_INSTANTIATE_BACKENDS(ModuleTest);

}  // namespace
