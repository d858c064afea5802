// ReConsultar against the real application server on a seeded database of
// each engine, through the same remote connection the form uses. A counting server between
// the dataset and the connection shows which calls reach the provider.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

#include "GnLibreTest.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "db/Field.h"
#include "db/ProviderServer.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "support/BackendTest.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

using db::FieldType;
using rtl::Variant;

// Forwards every request and counts it.
class CountingServer : public db::ProviderServer {
public:
    // Only a reference is kept: the inner server must outlive this one.
    explicit CountingServer(db::ProviderServer& inner) : m_inner(inner) {}

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override
    {
        // Counted before forwarding, so a request that ends in an exception counts too. The
        // failure tests below rely on that.
        ++m_calls;
        return m_inner.getRecords(providerName, params, commandText);
    }

    int calls() const { return m_calls; }

private:
    db::ProviderServer& m_inner;
    int m_calls = 0;
};

// An employee of the seeded data and how many contracts he has.
struct Empleado {
    int empresa = 0;
    // A double, like the Float parameter that receives it.
    double codigo = 0;
    int contratos = 0;
};

// Two companies whose employees have one to three contracts each.
const morvat::testing::Seed kDosEmpresas{
    u"reconsulta"_s, [](const morvat::testing::TestDatabase& base) {
        // The connection is opened under its own name and closed after seeding, so that none is
        // left open on the database the tests go on to use.
        QSqlDatabase db = base.openConnection(u"reconsulta-seed"_s);
        appserver::SeedOptions options;
        options.companies = 2;
        options.contracts = 120;
        appserver::Seeder(options).run(db);
        morvat::testing::TestDatabase::closeConnection(db);
    }};

// Links the dataset to the application server in the order a request travels: m_qry, the counting
// m_server, m_connection, and the server registered in m_registry. Tests call ReConsultar on m_qry
// and compare the call count, the rows, the cursor and the parameter values.
class ReConsultaProveedorTest : public morvat::testing::BackendTest {
protected:
    const morvat::testing::Seed* seed() const override { return &kDosEmpresas; }

    void prepare() override
    {
        // Read straight from the database, so the expected contract counts do not depend on the
        // code under test.
        leerEmpleados();
        appserver::MNmPvacaServer::registerIn(m_registry);
        m_connection.setServerName(appserver::MNmPvacaServer::kServerName.toString());
        remote::SessionValues session;
        session.protocol = u"local"_s;
        // The session carries the test database's alias and login, so the application server works
        // on the same rows that leerEmpleados() counted.
        session.alias = testDatabase().alias();
        session.user = testDatabase().user();
        session.password = testDatabase().password();
        m_connection.setSession(session);
        m_qry.setObjectName(u"QryEmpleado"_s);
        m_qry.setProviderName(u"DtsPEmpleado"_s);
        // The dataset is given the counter and not the connection itself; otherwise calls() would
        // stay at zero.
        m_qry.setRemoteServer(&m_server);
        // The order of creation matters: ReConsultar assigns its values by position, and valores()
        // gives the company first and the employee second.
        m_qry.params().createParam(FieldType::SmallInt, u"CODEMPR"_s);
        m_qry.params().createParam(FieldType::Float, u"COD_EMPL"_s);
    }

    // The employees with two contracts or more.
    void leerEmpleados()
    {
        QSqlDatabase db = testDatabase().openConnection(u"reconsulta-empleados"_s);
        {
            // The query lives in an inner block so that it is gone before the connection is
            // closed; Qt wants no query left on a connection that is being removed.
            QSqlQuery query(db);
            // With two contracts or more, the last row is never the first, so a return to the
            // first row can be seen. The ordering makes empleado(0) and empleado(1) the same in
            // each run on the same data.
            ASSERT_TRUE(query.exec(
                u"SELECT COD_EMPR, COD_EMPL, COUNT(*) FROM NM_CONTR GROUP BY COD_EMPR, COD_EMPL "
                "HAVING COUNT(*) >= 2 ORDER BY COD_EMPR, COD_EMPL"_s))
                << query.lastError().text().toStdString();
            while (query.next()) {
                m_empleados.push_back(
                    {query.value(0).toInt(), query.value(1).toDouble(), query.value(2).toInt()});
            }
        }
        morvat::testing::TestDatabase::closeConnection(db);
        // The tests use the first two employees, and fewer would leave them without a second set
        // of values.
        ASSERT_GE(m_empleados.size(), 2U) << "the seed gives employees with two contracts";
    }

    const Empleado& empleado(std::size_t i) const { return m_empleados.at(i); }
    static QList<Variant> valores(const Empleado& e) { return {e.empresa, e.codigo}; }

    // Opens on the employee and leaves the cursor off the first row.
    void abrirEnUltimaFila(const Empleado& e)
    {
        // This opening is one request to the server, so tests that begin here count from 1.
        m_library.ReConsultar(m_qry, valores(e));
        ASSERT_TRUE(m_qry.active());
        m_qry.last();
        ASSERT_GT(m_qry.currentPosition(), 0);
    }

    double empleadoActual() const { return m_qry.fieldByName(u"COD_EMPL"_s)->value().toDouble(); }

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    TDtmGnLibre m_library{nullptr};
    std::vector<Empleado> m_empleados;
    remote::ServerRegistry m_registry;
    remote::Connection m_connection{nullptr, &m_registry};
    // Declared after the connection it refers to and before the dataset that uses it. Members are
    // destroyed in reverse order, so the dataset goes first and no reference outlives its target.
    CountingServer m_server{m_connection};
    OMorvatOPR::LvClientDataSet m_qry;
};

TEST_P(ReConsultaProveedorTest, OpensWithThePositionalValuesOnTheFirstRow)
{
    const Empleado& e = empleado(0);
    m_library.ReConsultar(m_qry, valores(e));
    EXPECT_EQ(m_server.calls(), 1);
    ASSERT_TRUE(m_qry.active());
    EXPECT_EQ(m_qry.recordCount(), e.contratos);
    EXPECT_EQ(m_qry.currentPosition(), 0);
    EXPECT_EQ(empleadoActual(), e.codigo);
    // The values were passed as an int and a double; the company has been converted to the
    // parameter's own type.
    EXPECT_EQ(m_qry.params()[0].value().type(), rtl::VarType::SmallInt);
    EXPECT_EQ(m_qry.params()[1].value().type(), rtl::VarType::Double);
}

// Equal values of another kind (a double company code, a text employee
// code) still count as unchanged: the test is the platform's equality.
TEST_P(ReConsultaProveedorTest, SameValuesSendNothingAndReturnToTheFirstRow)
{
    const Empleado& e = empleado(0);
    abrirEnUltimaFila(e);
    // The code is written with format 'f' and no decimals because the default format has six
    // significant digits and would turn a longer code into exponent form, which is another number.
    const QList<QList<Variant>> iguales = {
        valores(e),
        {static_cast<double>(e.empresa), QString::number(e.codigo, 'f', 0)},
    };
    for (const QList<Variant>& valoresIguales : iguales) {
        // Moves off the first row again in each round, so that the position checked below is the
        // work of this call.
        m_qry.last();
        m_library.ReConsultar(m_qry, valoresIguales);
        // Still the single request made by the opening.
        EXPECT_EQ(m_server.calls(), 1);
        EXPECT_EQ(m_qry.currentPosition(), 0);
    }
}

TEST_P(ReConsultaProveedorTest, ForceEmptyListOrNullRunsAgainKeepingUnassignedValues)
{
    const Empleado& e = empleado(0);
    // Each case gives the employee's own values or leaves some out, so the rows stay the same and
    // only the request count tells that the query ran again. A null or unassigned value leaves its
    // parameter as it was, but still counts as a reason to ask the server.
    const struct {
        const char* nombre;
        QList<Variant> valores;
        bool forzar;
    } casos[] = {
        {"forced", valores(e), true},
        {"no values", {}, false},
        {"null second value", {e.empresa, Variant::Null()}, false},
        {"empty first value", {Variant(), e.codigo}, false},
    };
    abrirEnUltimaFila(e);
    int llamadas = m_server.calls();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        m_qry.last();
        m_library.ReConsultar(m_qry, caso.valores, caso.forzar);
        // The expected count grows by one per case: exactly one request, neither none nor two.
        EXPECT_EQ(m_server.calls(), ++llamadas);
        EXPECT_EQ(m_qry.currentPosition(), 0);
        EXPECT_EQ(m_qry.recordCount(), e.contratos);
        EXPECT_EQ(m_qry.params()[1].value(), Variant(e.codigo));
    }
}

TEST_P(ReConsultaProveedorTest, NewValuesFetchTheOtherEmployee)
{
    abrirEnUltimaFila(empleado(0));
    const Empleado& otro = empleado(1);
    m_library.ReConsultar(m_qry, valores(otro));
    // One request for the opening and one for the new employee.
    EXPECT_EQ(m_server.calls(), 2);
    EXPECT_EQ(m_qry.recordCount(), otro.contratos);
    EXPECT_EQ(m_qry.currentPosition(), 0);
    EXPECT_EQ(empleadoActual(), otro.codigo);
}

TEST_P(ReConsultaProveedorTest, AResultWithoutRowsOpensEmpty)
{
    // Both parameters have a value, so the request is sent; a code that matches no employee gives
    // an open dataset without rows, not an error.
    m_library.ReConsultar(m_qry, {empleado(0).empresa, 987654321.0});
    EXPECT_TRUE(m_qry.active());
    EXPECT_TRUE(m_qry.isEmpty());
    EXPECT_EQ(m_server.calls(), 1);
}

TEST_P(ReConsultaProveedorTest, AnUnassignedInputParameterStopsBeforeTheServer)
{
    const Empleado& e = empleado(0);
    try {
        // Only the company is given, and the employee parameter has never had a value. The message
        // counts parameters from 1, so the one at index 1 is "2".
        m_library.ReConsultar(m_qry, {e.empresa});
        FAIL() << "an unassigned parameter was sent";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.message(),
                  u"No se ha asignado el parámetro 2 de la consulta QryEmpleado"_s);
    }
    EXPECT_FALSE(m_qry.active());
    EXPECT_EQ(m_server.calls(), 0);
    // The value that was given is assigned before the check stops the call, and it stays.
    EXPECT_EQ(m_qry.params()[0].value(), Variant(e.empresa));
}

// A parameter that is not an input is left to the server, which answers for
// it: the employee code is required there.
TEST_P(ReConsultaProveedorTest, OnlyInputParametersAreChecked)
{
    m_qry.params()[1].setParamType(db::ParamType::InputOutput);
    EXPECT_THROW(m_library.ReConsultar(m_qry, {empleado(0).empresa}), rtl::EDatabaseError);
    // The request did reach the server, which refused it, so the exception here is not the
    // library's own check.
    EXPECT_EQ(m_server.calls(), 1);
    EXPECT_FALSE(m_qry.active());
}

TEST_P(ReConsultaProveedorTest, FailuresLeaveTheDatasetClosedWithEarlierValuesAssigned)
{
    const Empleado& e = empleado(0);
    const Empleado& otro = empleado(1);
    // Values are assigned from left to right: the company is taken before "doce" fails to convert
    // to a number, so the parameters end up with the new company and the old employee.
    const QList<Variant> noNumerico = {otro.empresa, u"doce"_s};
    // One value more than there are parameters. Both real parameters have been assigned by the
    // time the third value finds no place.
    const QList<Variant> sobrante = {otro.empresa, otro.codigo, 1};
    abrirEnUltimaFila(e);
    EXPECT_THROW(m_library.ReConsultar(m_qry, noNumerico), rtl::EVariantTypeCast);
    EXPECT_FALSE(m_qry.active());
    EXPECT_EQ(m_qry.params()[0].value(), Variant(otro.empresa));
    EXPECT_EQ(m_qry.params()[1].value(), Variant(e.codigo));

    EXPECT_THROW(m_library.ReConsultar(m_qry, sobrante), rtl::EListError);
    EXPECT_FALSE(m_qry.active());
    EXPECT_EQ(m_qry.params()[1].value(), Variant(otro.codigo));
    // Neither failure got as far as a request; the one counted is the opening.
    EXPECT_EQ(m_server.calls(), 1);
}

TEST_P(ReConsultaProveedorTest, TheServersErrorPropagatesUnchanged)
{
    m_qry.setProviderName(u"DtsPNoExiste"_s);
    try {
        m_library.ReConsultar(m_qry, valores(empleado(0)));
        FAIL() << "an unknown provider opened";
    } catch (const rtl::EDatabaseError& error) {
        // The provider name in the message shows that the server's own text came through.
        EXPECT_TRUE(error.message().contains(u"DtsPNoExiste"_s)) << error.what();
    }
    EXPECT_FALSE(m_qry.active());
    EXPECT_EQ(m_server.calls(), 1);
}

// Creates the runs of the tests above for the engines; without it a TEST_P has nothing to run
// with.
MORVAT_INSTANTIATE_BACKENDS(ReConsultaProveedorTest);

}  // namespace
}  // namespace gnlibre_test
