// The base process form against a seeded database on each engine: what its
// creation fills in, what it refuses, the session numbers, remote functions,
// the command buttons and the resizes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QSet>
#include <QStatusBar>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvNotas.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "packages/OMvGnProceOP/TFrmFormaProcesos.h"
#include "remote/ServerRegistry.h"
#include "rtl/Exception.h"
#include "support/BackendTest.h"
#include "vcl/BitButton.h"
#include "vcl/ScriptedDialogs.h"

namespace {

using OMvGnProceOP::TFrmFormaProcesos;

constexpr auto kServerGuid = u"{9AF20D3D-2980-4730-8786-6358DF1B2DF2}";
// This is both the name the session asks for and the one prepare() looks up in the registry, so
// the two have to agree.
constexpr auto kServerName = u"MNmPvaca.MNmPvacaDmr";

// The host globals as a load writes them for this database.
void writeSession(const QString& alias, const QString& password, const QString& user,
                  const QString& company)
{
    using namespace OMvGnProceOP;
    // The globals outlive a test, so a value that is not needed, such as gStParSrv, is cleared
    // rather than left over from the session before.
    gStProtocolo = QStringLiteral("local");
    gStAliasCnx = alias;
    gStParSrv.clear();
    gStParUsu = user;
    gStParPas = password;
    gStParEmp = company;
    gStServerGUID = QString::fromUtf16(kServerGuid);
    gStServerName = QString::fromUtf16(kServerName);
}

// Runs each TEST_P below against the demo data of one engine. prepare() leaves a usable default
// session, and a test that needs another user or company overwrites it through session() before it
// creates a form.
class ProcessFormTest : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &morvat::testing::demoSeed(); }

    void prepare() override
    {
        // The registry is shared by the whole program, so the server is registered by the first
        // test that needs it and found there by later ones.
        if (!remote::ServerRegistry::global().contains(QString::fromUtf16(kServerName)))
            appserver::MNmPvacaServer::registerIn(remote::ServerRegistry::global());
        session(login(QStringLiteral("clerk")), QString());
    }

    // A user of the session: on PostgreSQL it is the database login, on
    // SQLite any name.
    QString login(const QString& anyUser) const
    {
        return testDatabase().user().isEmpty() ? anyUser : testDatabase().user();
    }

    void session(const QString& user, const QString& company)
    {
        writeSession(testDatabase().alias(), testDatabase().password(), user, company);
    }

    // The values for opening the server directly, without a form or the host globals; what is not
    // set here keeps its default.
    remote::SessionValues serverSession() const
    {
        remote::SessionValues values;
        values.protocol = QStringLiteral("local");
        values.alias = testDatabase().alias();
        values.password = testDatabase().password();
        return values;
    }

    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    // Declared last, so the application is destroyed while the scripted dialogs are still in
    // place.
    vcl::Application m_application;
};

TEST_P(ProcessFormTest, CreationConnectsAndFillsTheCompanySelector)
{
    // On SQLite the spaces and lower case are deliberate input: "  clerk " must become "CLERK". On
    // PostgreSQL the database login is used instead.
    const QString user = login(QStringLiteral("  clerk "));
    session(user, QStringLiteral("2"));
    TFrmFormaProcesos* form = TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application);

    EXPECT_EQ(OMvGnProceOP::gStCodiUsua, user.trimmed().toUpper());
    EXPECT_GT(OMvGnProceOP::gInSessionID, 0);
    EXPECT_TRUE(form->DCOMCnction->connected());
    // The form is registered with the application; this test holds just a plain pointer and does
    // not delete it.
    EXPECT_EQ(m_application.components(), QList<QObject*>{form});

    ASSERT_EQ(form->cmbEmpresa->count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The demo companies are numbered from 1 while the items count from 0, so company 2 sits
        // at index 1.
        EXPECT_EQ(form->cmbEmpresa->itemData(i).toInt(), i + 1);
        EXPECT_TRUE(form->cmbEmpresa->itemText(i).startsWith(QStringLiteral("%1 - ").arg(i + 1)));
    }
    EXPECT_EQ(form->selectedCompany(), 2);
    EXPECT_EQ(m_application.tag(), 2);
    EXPECT_TRUE(form->StatusBar1->currentMessage().contains(OMvGnProceOP::gStCodiUsua));

    // The user's choice is a company change.
    form->cmbEmpresa->setCurrentIndex(2);
    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the signal
    // is sent by hand. Index 2 holds company 3, the new tag.
    emit form->cmbEmpresa->activated(2);
    EXPECT_EQ(m_application.tag(), 3);
}

TEST_P(ProcessFormTest, TheSessionCompanyIsSelectedWhenItExists)
{
    // An empty company selects the first one, and spaces around a number are ignored. A number
    // that is not in the list and a text that is no number both leave the selector without a
    // selection and the tag alone.
    const struct {
        const char* company;
        int index;
        std::int32_t tag;  // the application's Tag afterwards; -7 untouched
    } cases[] = {
        {"", 0, 1},
        {" 3 ", 2, 3},
        {"99", -1, -7},
        {"abc", -1, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company);
        // No company has this number, so finding it again afterwards proves that the tag was not
        // written.
        m_application.setTag(-7);
        session(login(QStringLiteral("clerk")), QString::fromUtf8(c.company));
        // The unique_ptr deletes the form at the end of each case, before the next one is created.
        std::unique_ptr<TFrmFormaProcesos> form(
            TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application));
        EXPECT_EQ(form->cmbEmpresa->currentIndex(), c.index);
        EXPECT_EQ(m_application.tag(), c.tag);
    }
}

TEST_P(ProcessFormTest, TheUserCodeIsUpperCasedOrRefused)
{
    // The limit is 8 characters: "abcdefgh" has 8 and passes, "abcdefghi" has 9 and is refused.
    // Three spaces count as no user at all.
    const struct {
        const char* user;
        const char* code;     // the user code, or empty when refused
        const char* message;  // part of the refusal
    } cases[] = {
        {"ana", "ANA", ""},
        {"abcdefgh", "ABCDEFGH", ""},
        {"abcdefghi", "", "se admiten a lo sumo 8"},
        {"   ", "", "No se indicó el usuario"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // A code that is accepted must also be a login on PostgreSQL; the
        // refusals come before any login.
        if (*c.code && !testDatabase().user().isEmpty())
            continue;
        // A marker that shows below whether a refusal touched the global user code.
        OMvGnProceOP::gStCodiUsua = QStringLiteral("before");
        session(QString::fromUtf8(c.user), QString());
        if (*c.code) {
            std::unique_ptr<TFrmFormaProcesos> form(
                TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application));
            EXPECT_EQ(OMvGnProceOP::gStCodiUsua, QString::fromUtf8(c.code));
            continue;
        }
        try {
            TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::Exception& refused) {
            EXPECT_TRUE(refused.message().contains(QString::fromUtf8(c.message)))
                << refused.message().toStdString();
        }
        EXPECT_EQ(OMvGnProceOP::gStCodiUsua, QStringLiteral("before"));
        // The refused form must not stay behind in the application's component list.
        EXPECT_TRUE(m_application.components().isEmpty());
    }
}

TEST_P(ProcessFormTest, ADatabaseThatCannotBeOpenedKeepsNothingAndHidesThePassword)
{
    // On PostgreSQL this relies on the database name starting with test_, as SeededDatabase names
    // them; with another prefix nothing would be replaced and the alias would still name an
    // existing database. On SQLite the folder is missing, and SQLite creates files but not
    // folders.
    const QString unreachable =
        isPostgreSql() ? QString(testDatabase().alias())
                             .replace(QStringLiteral("/test_"), QStringLiteral("/absent_"))
                       : QStringLiteral("/nonexistent-folder/sub/demo.sqlite");
    writeSession(unreachable, QStringLiteral("s3creto-de-prueba"), login(QStringLiteral("clerk")),
                 {});
    try {
        TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application);
        ADD_FAILURE() << "opened";
    } catch (const rtl::EDatabaseError& failure) {
        // The password given above is recognisable, so searching for part of it shows whether the
        // error text repeats it.
        EXPECT_FALSE(failure.message().contains(QStringLiteral("s3creto")));
        EXPECT_FALSE(failure.message().isEmpty());
    }
    EXPECT_TRUE(m_application.components().isEmpty());
}

TEST_P(ProcessFormTest, EverySessionGetsANumberOfItsOwnAlsoAtTheSameTime)
{
    QSet<std::int32_t> numbers;
    for (int i = 0; i < 2; ++i) {
        // Each creation takes a new session number; the form is gone before the next one asks.
        std::unique_ptr<TFrmFormaProcesos> form(
            TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application));
        numbers.insert(OMvGnProceOP::gInSessionID);
    }
    EXPECT_EQ(numbers.size(), 2);

    // Workstations asking at once, each over a server connection of its own.
    constexpr int kClients = 6;
    constexpr int kEach = 15;
    // One slot per thread, and a thread writes only to its own, so no lock is needed.
    std::array<std::vector<std::int32_t>, kClients> taken;
    std::array<QString, kClients> failures;
    std::vector<std::thread> clients;
    const remote::SessionValues values = serverSession();
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        clients.emplace_back([&, c] {
            try {
                auto server = appserver::MNmPvacaServer::open(values);
                for (int i = 0; i < kEach; ++i)
                    taken[c].push_back(
                        server->call(QStringLiteral("ObtenerSesion"), {}).toInteger());
            } catch (const rtl::Exception& failure) {
                // An exception that leaves a thread function ends the program, so the message is
                // stored and checked after the join.
                failures[c] = failure.message();
            }
        });
    }
    // The slots may be read only after this, when no thread writes to them any more.
    for (std::thread& client : clients)
        client.join();
    for (int c = 0; c < kClients; ++c) {
        EXPECT_TRUE(failures[c].isEmpty()) << failures[c].toStdString();
        for (std::int32_t number : taken[c])
            numbers.insert(number);
    }
    // 2 from the forms plus 6 x 15 from the threads makes 92. The set drops duplicates, so a
    // number given out twice would make the count smaller.
    EXPECT_EQ(numbers.size(), 2 + kClients * kEach);
}

TEST_P(ProcessFormTest, RemoteFunctionsAnswerZeroOrTheServersMessage)
{
    std::unique_ptr<TFrmFormaProcesos> form(
        TFrmFormaProcesos::Create<TFrmFormaProcesos>(m_application));
    // Bounds 0 to 0 make an array of one element; the answer is read from index 0 of names.
    rtl::Variant codes = rtl::Variant::Array(0, 0);
    codes.setAt(0, rtl::Variant(57));
    rtl::Variant names;
    // Filled beforehand so that the check below proves a successful call clears it.
    QString message = QStringLiteral("stale");
    EXPECT_EQ(form->ExecRemoteFunction(QStringLiteral("DiviPol"), codes, names, message), 0);
    EXPECT_TRUE(message.isEmpty());
    ASSERT_TRUE(names.isArray());
    EXPECT_EQ(names.at(0).toString(), QStringLiteral("COLOMBIA"));

    // A plain text where the function takes an array: the server's failure comes back as 1 with a
    // message, not as an exception.
    EXPECT_EQ(form->ExecRemoteFunction(QStringLiteral("DiviPol"), rtl::Variant(QStringLiteral("x")),
                                       names, message),
              1);
    EXPECT_TRUE(message.contains(QStringLiteral("DiviPol"))) << message.toStdString();

    // Reaching no function is no answer of one.
    EXPECT_THROW(form->ExecRemoteFunction(QStringLiteral("NoExiste"), codes, names, message),
                 rtl::EDatabaseError);
}

// Makes the TEST_P cases above run once per backend. The plain TEST cases that follow build the
// form without a database.
MORVAT_INSTANTIATE_BACKENDS(ProcessFormTest);

TEST(ProcessFormLayout, ResizesKeepTheCommandsAndPanelsAtTheBottom)
{
    TFrmFormaProcesos form;
    form.show();
    EXPECT_EQ(form.size(), TFrmFormaProcesos::kDesignSize);
    EXPECT_EQ(form.PnlOkCancel->geometry(), QRect(191, 278, 410, 44));

    // The design is 814 x 454. The panel moves to 191 + 93 = 284 and 278 + 146 = 424, the scroll
    // box grows to 274 + 146 = 420, and the status bar keeps its 19 pixels at the bottom, from
    // 581.
    form.CambiarTamano(1000, 600);
    EXPECT_EQ(form.size(), QSize(1000, 600));
    // 186 wider and 146 taller: the centred panel moves by half the width.
    EXPECT_EQ(form.PnlOkCancel->geometry(), QRect(284, 424, 410, 44));
    EXPECT_EQ(form.ScBFrm->geometry(), QRect(0, 0, 1000, 420));
    EXPECT_EQ(form.StatusBar1->geometry(), QRect(0, 581, 1000, 19));

    // Changes the height alone; the width stays at the 1000 set before.
    form.CambiarAltura(300);
    EXPECT_EQ(form.size(), QSize(1000, 300));
    // Smaller than its design, the scroll box scrolls its area.
    EXPECT_EQ(form.ScBFrm->widget()->minimumSize(), QSize(814, 274));

    // A negative width is taken as 0, and the form may become smaller than its design.
    form.CambiarTamano(-5, 10);
    EXPECT_EQ(form.size(), QSize(0, 10));
}

// The process goes by the title its notes carry; a form whose notes have none
// goes by its window's title.
TEST(ProcessFormCommands, TheProcessIsNamedByItsNotesAndElseByItsWindow)
{
    vcl::ScriptedDialogs dialogs;
    vcl::ScopedDialogs scoped(dialogs);
    TFrmFormaProcesos form;
    form.setWindowTitle(QStringLiteral("Ventana del proceso"));
    // The case without a notes title comes first, since both run on the same form. In the second
    // the window title is still set, so the notes title must win over it.
    const struct {
        QString notes;
        QString named;
    } cases[] = {
        {QString(), QStringLiteral("Ventana del proceso")},
        {QStringLiteral("Programación de Vacaciones"),
         QStringLiteral("Programación de Vacaciones")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        form.NotasMorvat->setTituloForma(c.notes);
        EXPECT_EQ(form.TituloProceso(), c.named);
        form.BitBtnAyuda->click();
        ASSERT_FALSE(dialogs.calls().isEmpty());
        // The calls add up over the cases, so the last one belongs to this click.
        EXPECT_TRUE(dialogs.calls().last().text.contains(c.named))
            << dialogs.calls().last().text.toStdString();
    }
}

TEST(ProcessFormCommands, CancelClosesTheProcessAndHelpNamesIt)
{
    vcl::ScriptedDialogs dialogs;
    vcl::ScopedDialogs scoped(dialogs);
    TFrmFormaProcesos form;
    // Shown first, because a form that was never visible would pass the final check without being
    // closed.
    form.show();
    form.BitBtnAyuda->click();
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().first().kind, vcl::DialogKind::Information);
    EXPECT_TRUE(dialogs.calls().first().text.contains(form.TituloProceso()));

    form.BitBtnCancela->click();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
