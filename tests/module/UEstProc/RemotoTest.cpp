// The monitor in remote mode, against the application server on a seeded
// database of each engine whose process register holds rows written with SQL.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <memory>

#include "PanelTest.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "remote/ServerRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"
#include "vcl/Timer.h"

using UEstProc::gEstTimer;
using UEstProc::TEstTimer;

using namespace Qt::StringLiterals;

namespace estproc_test {
namespace {

constexpr std::int16_t kEmpresa = 1;
constexpr std::int32_t kSesion = 77;             // two rows, the later one by ACT_HORA first
constexpr std::int32_t kSesionSinEmpleado = 78;  // one row with COD_EMPL 0
// The seed does hold a row for this session, but under company 2; a query that ignored the company
// would find it.
constexpr std::int32_t kSesionVacia = 79;        // no rows
// Gives a colour step of 510 / 150 = 3.4, and differs from the total of 200 in the row, so a test
// can tell the armed total from the one read.
constexpr std::int32_t kItems = 150;

// The suite's server with another clock: it answers "BuscarFechaServidor"
// from `reloj` (which may raise) and everything else as the real one.
class ServidorConReloj : public remote::AppServer {
public:
    using Reloj = std::function<rtl::DateTime()>;

    // Opens the real server for the same session, so rows come from the seeded database and only
    // the clock is replaced.
    ServidorConReloj(const remote::SessionValues& session, Reloj reloj)
        : m_real(appserver::MNmPvacaServer::open(session)), m_reloj(std::move(reloj))
    {
    }

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override
    {
        return m_real->getRecords(providerName, params, commandText);
    }

    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override
    {
        // Only the date method is intercepted. An exception from the clock passes through here to
        // the caller, which is how the tests make a refresh fail after its row was read.
        if (method == TEstTimer::kMetodoFecha)
            return rtl::Variant::FromDate(m_reloj());
        return m_real->call(method, args);
    }

private:
    std::unique_ptr<appserver::MNmPvacaServer> m_real;
    // A copy owned by this server: assigning the fixture's m_reloj later does not change a server
    // that is already built.
    Reloj m_reloj;
};

// The demo company of three contracts and, in its process register, the rows
// of the sessions above (and one of another company).
const morvat::testing::Seed kRegistro{
    u"estproc"_s, [](const morvat::testing::TestDatabase& base) {
        QSqlDatabase db = base.openConnection(u"estproc-seed"_s);
        appserver::SeedOptions options;
        options.contracts = 3;
        appserver::Seeder(options).run(db);
        {
            // The query lives in its own block because Qt wants queries gone before their
            // connection is closed and removed.
            QSqlQuery query(db);
            // Each text fills the first ten columns, COD_EMPR to ACT_HORA. In session 77 the row
            // with the later ACT_HORA (45000.9) is inserted first, so picking the last inserted
            // row would wrongly show GOMEZ LUIS. Its padded name and step also show that the panel
            // trims them.
            const char* filas[] = {
                "1, 77, 'ANA', 'MNmPvaca', 1001, '  PEREZ ANA  ', 200, '  Liquidando  ', 120, "
                "45000.9",
                "1, 77, 'LUIS', 'MNmPvaca', 1002, 'GOMEZ LUIS', 150, 'Paso viejo', 10, 45000.1",
                "1, 78, 'ANA', 'MNmPvaca', 0, 'NADIE', 150, 'Sin empleado', 5, 45000.5",
                "2, 79, 'ANA', 'MNmPvaca', 2001, 'OTRA EMPRESA', 150, 'Otra', 5, 45000.5",
            };
            for (const char* fila : filas) {
                EXPECT_TRUE(query.exec(
                    u"INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG, COD_EMPL, "
                    "NOM_EMPL, NUM_RGPR, DES_RGPR, NRO_REGI, ACT_HORA, ACT_USUA, ACT_ESTA) "
                    "VALUES (%1, 'ANA', 'A')"_s.arg(QString::fromLatin1(fila))))
                    << query.lastError().text().toStdString();
            }
        }
        morvat::testing::TestDatabase::closeConnection(db);
    }};

class RemotoTest : public PanelTest,
                   public ::testing::WithParamInterface<morvat::testing::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == morvat::testing::Backend::PostgreSql)
            MORVAT_REQUIRE_POSTGRESQL();
        m_base = std::make_unique<morvat::testing::TestDatabase>(GetParam(), kRegistro);
        // A fatal failure in SetUp keeps gtest from running the test body, which would otherwise
        // use a connection that was never made.
        ASSERT_TRUE(m_base->valid());
        appserver::MNmPvacaServer::registerIn(m_registry);
        // The factory reads m_reloj when the registry builds a server, so a test has to set its
        // clock before the connection first needs the server.
        m_registry.add(kConReloj.toString(), {}, [this](const remote::SessionValues& session) {
            return std::make_unique<ServidorConReloj>(session, m_reloj);
        });
        m_conexion = conexion(appserver::MNmPvacaServer::kServerName.toString());
    }

    // A connection of the package to the server registered under `servidor`,
    // for the seeded file.
    std::unique_ptr<OMorvatOPR::LvDCOMConnection> conexion(const QString& servidor)
    {
        // The connection keeps working against this fixture's registry, so it must not outlive the
        // fixture.
        auto c = std::make_unique<OMorvatOPR::LvDCOMConnection>(nullptr, &m_registry);
        c->setServerName(servidor);
        remote::SessionValues session;
        session.protocol = u"local"_s;
        session.alias = m_base->alias();
        session.user = m_base->user();
        session.password = m_base->password();
        c->setSession(session);
        return c;
    }

    // Arms for kItems in remote mode and refreshes from `sesion`.
    void refrescar(remote::Connection* c, std::int32_t sesion, rtl::DateTime inicio = 0)
    {
        // Arming first resets labels, colours and totals, so each call is judged from the same
        // starting state. It does not touch the timer.
        armar(kItems, false);
        actualizar(c, kEmpresa, sesion, inicio);
    }

    // The panel as arming for kItems leaves it, before any row was shown: no employee, zero time,
    // pure green and no progress. Tests compare with it to prove that a refresh wrote nothing.
    Estado armado() const
    {
        return {QString(), u"0D:0H:0M:0S"_s, u"0 de 150"_s, u"Procesando..."_s, kItems,
                0,         QColor(0, 255, 0)};
    }

    static constexpr QStringView kConReloj = u"EstProc.ConReloj";
    // Declared before the registry and the connection, so it is destroyed after them and the
    // database outlasts its users.
    std::unique_ptr<morvat::testing::TestDatabase> m_base;
    remote::ServerRegistry m_registry;
    ServidorConReloj::Reloj m_reloj = [] { return rtl::Now(); };
    std::unique_ptr<OMorvatOPR::LvDCOMConnection> m_conexion;
};

TEST_P(RemotoTest, ShowsTheLatestRowOfTheCompanyAndSessionPausesAndStartsTheTimer)
{
    // The helper has already checked the elapsed time, so the expected state below simply takes
    // that label from the panel.
    const rtl::DateTime inicio = refrescarHaceUnaHora(
        [this](rtl::DateTime desde) { refrescar(m_conexion.get(), kSesion, desde); });
    // 120 of 200 is past the half: green falls by the step of 150 items.
    const Estado mostrado{
        u"1001 PEREZ ANA"_s, m_panel.tiempo->caption(), u"120 de 200"_s, u"Liquidando"_s, 200, 120,
        QColor(0, 251, 0)};
    EXPECT_EQ(estado(), mostrado);
    EXPECT_EQ(gEstTimer->cantRegis(), 200);
    // One step down from full green: 255 - 3.4 = 251.6, which the gauge colour above shows cut to
    // 251. The step still comes from the 150 armed items although the total is now 200.
    EXPECT_DOUBLE_EQ(gEstTimer->colorVerde(), 255 - 3.4);
    EXPECT_EQ(gEstTimer->FDtHorInic, inicio);
    // One remote refresh makes two pauses; the sleeper records them without waiting.
    EXPECT_EQ(m_pausas, (std::vector<int>{666, 666}));

    const db::Params& params = gEstTimer->cdsGnRgpro()->params();
    ASSERT_EQ(params.count(), 4);
    const QString nombres[] = {u"PSM_COD_EMPR"_s, u"PIN_RMT_IPRO"_s, u"PST_COD_PROG"_s,
                               u"PST_COD_USUA"_s};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(params.at(i).name(), nombres[i]);
    EXPECT_EQ(params.at(0).value(), rtl::Variant(kEmpresa));
    EXPECT_EQ(params.at(1).value(), rtl::Variant(kSesion));
    // Program and user stay null, so the row is chosen by company and session alone; the two rows
    // of session 77 belong to different users.
    EXPECT_TRUE(params.at(2).isNull());
    EXPECT_TRUE(params.at(3).isNull());

    vcl::Timer& timer = gEstTimer->timer();
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 19980);
    // The application owns the timer, which therefore ends with it and not with the monitor.
    EXPECT_EQ(timer.parent(), m_application.get());

    // The timer's tick refreshes again: one more colour step, one more pause.
    timer.onTimer(timer);
    EXPECT_DOUBLE_EQ(gEstTimer->colorVerde(), 255 - 2 * 3.4);
    EXPECT_EQ(m_pausas.size(), 4U);
    EXPECT_EQ(params.count(), 4) << "the parameters are made once";
    EXPECT_TRUE(m_dialogs.calls().isEmpty());
}

TEST_P(RemotoTest, TheElapsedTimeRunsToTheServersClock)
{
    const rtl::DateTime inicio = rtl::EncodeDate(2025, 3, 1) + rtl::EncodeTime(8, 0, 0, 0);
    // One day plus 2:03:04.999 after the start. The milliseconds are dropped, not rounded, so the
    // label says 4 seconds; this computer's own clock would give a quite different span.
    m_reloj = [inicio] { return inicio + 1 + rtl::EncodeTime(2, 3, 4, 999); };
    const auto c = conexion(kConReloj.toString());
    refrescar(c.get(), kSesion, inicio);
    EXPECT_EQ(m_panel.tiempo->caption(), u"1D:2H:3M:4S."_s);
}

TEST_P(RemotoTest, ALocalMonitorTimesOnThisComputerWhateverConnectionItWasGiven)
{
    // A clock that raises turns any use of the server's time into a test failure, which proves the
    // local monitor never asks for it.
    m_reloj = []() -> rtl::DateTime { throw rtl::EDatabaseError(u"Sin reloj"_s); };
    const auto c = conexion(kConReloj.toString());
    armar(4, true);
    llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, 1});
    refrescarHaceUnaHora(
        [&](rtl::DateTime inicio) { actualizar(c.get(), kEmpresa, kSesion, inicio); });
    EXPECT_EQ(m_panel.itemActual->caption(), u"1 de 4"_s);

    llenarLocal({1001, u"ANA"_s, 4, u"Paso"_s, 2});
    // Repaints from the changed local row without going through ActEstadisticas again; it neither
    // pauses nor starts the timer.
    gEstTimer->RepintarLocal();
    EXPECT_EQ(m_panel.itemActual->caption(), u"2 de 4"_s);
    EXPECT_TRUE(m_pausas.empty());
    EXPECT_FALSE(gEstTimer->timer().enabled());
}

TEST_P(RemotoTest, AnAnswerWithoutEmployeeShowsNothingNewAndStillPauses)
{
    for (const std::int32_t sesion : {kSesionSinEmpleado, kSesionVacia}) {
        SCOPED_TRACE(sesion);
        // Pauses add up over the fixture's life, so they are cleared to count those of this
        // session alone.
        m_pausas.clear();
        refrescar(m_conexion.get(), sesion);
        EXPECT_EQ(estado(), armado());
        EXPECT_TRUE(gEstTimer->timer().enabled());
        EXPECT_EQ(m_pausas, (std::vector<int>{666, 666}));
    }
}

TEST_P(RemotoTest, AFailedRefreshRaisesAndLeavesThePanelAndTheTimerAsTheyWere)
{
    const auto desconocido = conexion(u"Nadie.Servidor"_s);
    const auto sinReloj = conexion(kConReloj.toString());
    // Set after the connection is made but before its first refresh. The case relies on the server
    // being built only at that refresh, since the factory copies the clock.
    m_reloj = []() -> rtl::DateTime { throw rtl::EDatabaseError(u"Sin reloj"_s); };
    struct Caso {
        const char* nombre;
        remote::Connection* conexion;
    };
    // No case may refresh successfully: arming leaves a running timer alone, so a success would
    // make the timer check of the following cases fail.
    const Caso casos[] = {
        {"no connection", nullptr},
        {"an unknown server", desconocido.get()},
        {"the server's clock fails after the row was read", sinReloj.get()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_THROW(refrescar(caso.conexion, kSesion), rtl::EDatabaseError);
        EXPECT_EQ(estado(), armado());
        // In the clock case the row with total 200 and employee 1001 had already been read.
        // Finding 150 and 0 here shows that nothing is stored until the whole refresh has
        // succeeded.
        EXPECT_EQ(gEstTimer->cantRegis(), kItems);
        EXPECT_EQ(gEstTimer->codEmpl(), 0);
        EXPECT_FALSE(gEstTimer->timer().enabled());
        EXPECT_TRUE(m_pausas.empty());
    }
}

TEST_P(RemotoTest, AFailedTickGoesToTheErrorDisplayAndTheTimerGoesOn)
{
    refrescar(m_conexion.get(), kSesion);
    const Estado antes = estado();
    // The connection is destroyed while the monitor is still set to refresh through it, so the
    // next tick has none to use.
    m_conexion.reset();
    vcl::Timer& timer = gEstTimer->timer();
    // Unlike a direct refresh, the tick must not let the exception out; it would end this test
    // here.
    timer.onTimer(timer);
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls().at(0).kind, vcl::DialogKind::Exception);
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(timer.enabled());
}

TEST_P(RemotoTest, ArmingLeavesTheTimerAloneAndALocalRetargetStopsIt)
{
    refrescar(m_conexion.get(), kSesion);
    ASSERT_TRUE(gEstTimer->timer().enabled());
    // The timer started by the remote refresh survives a local arming; it is the refresh below
    // that switches it off.
    armar(4, true);
    EXPECT_TRUE(gEstTimer->timer().enabled());
    actualizar(m_conexion.get(), kEmpresa, kSesion);
    EXPECT_FALSE(gEstTimer->timer().enabled());
    EXPECT_EQ(m_panel.itemActual->caption(), u"0 de 4"_s) << "the local table is empty";
    // Both pauses come from the first, remote refresh.
    EXPECT_EQ(m_pausas.size(), 2U);
}

// Value-parameterized tests need an instantiation to run; it supplies the backend that SetUp reads
// with GetParam.
MORVAT_INSTANTIATE_BACKENDS(RemotoTest);

}  // namespace
}  // namespace estproc_test
