/*
 * Checks how a Connection finds, starts, keeps and drops the application server it speaks to. The
 * fixture registers a factory in its own ServerRegistry and counts the servers made, so the tests
 * can tell a reused server from a new one. Calls and record requests go through the connection,
 * which resolves its name, GUID and session protocol to a server on first use. The tests then look
 * at the server's answer, at connected() and at the count.
 */
#include <gtest/gtest.h>

#include <array>

#include "EchoServer.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "rtl/Exception.h"
#include "support/Failure.h"

namespace {

using morvat::testing::EchoServer;
using morvat::testing::failureOf;
using remote::Connection;
using remote::SessionValues;

const QString kName = QStringLiteral("MNmPvaca.MNmPvacaDmr");

// A registry with the echo server under kName that counts the servers made.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_registry.add(kName, QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}"),
                       [this](const SessionValues& session) {
                           // Counted inside the factory, so m_created rises only when a server is
                           // really started, not when a connection is configured.
                           ++m_created;
                           return std::make_unique<EchoServer>(session);
                       });
        m_connection.setServerName(kName);
    }

    // Asking for appServer() also connects when needed, which the transport test relies on. The
    // cast to a reference throws std::bad_cast if the server is of another type.
    EchoServer& echo() { return dynamic_cast<EchoServer&>(m_connection.appServer()); }

    // Declared before the connection that points to it: members are destroyed in reverse order, so
    // the registry outlives the connection.
    remote::ServerRegistry m_registry;
    Connection m_connection{nullptr, &m_registry};
    int m_created = 0;
};

TEST_F(ConnectionTest, ConnectsOnFirstUseAndHandsTheServerItsSession)
{
    SessionValues session;
    session.protocol = QStringLiteral("local");
    session.alias = QStringLiteral("sqlite:/tmp/morvat.db");
    session.user = QStringLiteral("NOMINA");
    session.password = QStringLiteral("clave");
    m_connection.setSession(session);
    EXPECT_FALSE(m_connection.connected());

    // "Doblar" doubles its argument in place and returns 0, so 21 becomes 42 in the caller's own
    // array.
    std::array<rtl::Variant, 1> args{rtl::Variant(21)};
    EXPECT_EQ(m_connection.call(QStringLiteral("Doblar"), args), rtl::Variant(0));
    EXPECT_EQ(args[0], rtl::Variant(42)) << "out arguments come back by reference";
    EXPECT_TRUE(m_connection.connected());
    EXPECT_EQ(echo().session().alias, session.alias);
    EXPECT_EQ(echo().session().password, session.password);

    // The value is not looked at again; this second call is there for the count, which must stay
    // at 1.
    m_connection.call(QStringLiteral("Doblar"), args);
    EXPECT_EQ(m_created, 1) << "one server per connection while it stays connected";
}

TEST_F(ConnectionTest, ChangingIdentityOrSessionDisconnects)
{
    m_connection.open();
    // SetUp already set this name. Setting an equal value must keep the server, or a form that
    // repeats its settings would lose its session.
    m_connection.setServerName(kName);
    EXPECT_TRUE(m_connection.connected()) << "the same name is no change";

    m_connection.setServerGuid(QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}"));
    EXPECT_FALSE(m_connection.connected());
    m_connection.setConnected(true);
    // The connection has had no session set so far, so an empty one equals what it holds.
    m_connection.setSession({});
    EXPECT_TRUE(m_connection.connected()) << "the same session is no change";
    SessionValues other;
    other.user = QStringLiteral("OTRO");
    m_connection.setSession(other);
    EXPECT_FALSE(m_connection.connected());
    m_connection.open();
    // One server from the first open(), one after the GUID changed and one after the user changed.
    // Setting the equal name and the equal session added none.
    EXPECT_EQ(m_created, 3) << "each reconnection starts a new server";
}

// A server whose database goes away: "Perder" fails and leaves it lost,
// "Cansar" answers and leaves it lost all the same.
class LosingServer : public remote::AppServer {
public:
    db::DataPacket getRecords(const QString&, const db::Params&, const QString&) override
    {
        // Marked before the throw, so that lost() already answers true when the error reaches the
        // connection.
        m_lost = true;
        throw rtl::EDatabaseError(QStringLiteral("sin servidor"));
    }
    rtl::Variant call(const QString& method, std::span<rtl::Variant>) override
    {
        // Set for whichever method is called, so the loss shows both with an exception and with a
        // normal answer.
        m_lost = true;
        if (method == u"Perder")
            throw rtl::EDatabaseError(QStringLiteral("sin servidor"));
        return rtl::Variant(1);
    }
    bool lost() const override { return m_lost; }

private:
    bool m_lost = false;
};

TEST_F(ConnectionTest, ALostServerIsLetGoAndTheNextUseStartsANewOne)
{
    // Adding kName again takes the place of the factory from SetUp; the answers expected below can
    // only come from LosingServer.
    m_registry.add(kName, {}, [this](const SessionValues&) {
        ++m_created;
        return std::make_unique<LosingServer>();
    });
    std::array<rtl::Variant, 1> args{};
    // The server's own message must come out unchanged, although the connection drops the server
    // while the error passes through.
    EXPECT_EQ(
        failureOf<rtl::EDatabaseError>([&] { m_connection.call(QStringLiteral("Perder"), args); }),
        QStringLiteral("sin servidor"));
    EXPECT_FALSE(m_connection.connected());
    EXPECT_EQ(m_connection.call(QStringLiteral("Cansar"), args), rtl::Variant(1))
        << "the answer of a server lost while answering still comes back";
    EXPECT_FALSE(m_connection.connected());
    EXPECT_EQ(failureOf<rtl::EDatabaseError>(
                  [&] { m_connection.getRecords(QStringLiteral("P"), {}, {}); }),
              QStringLiteral("sin servidor"));
    EXPECT_FALSE(m_connection.connected());
    // "Perder", "Cansar" and getRecords each found the connection closed and started a server of
    // their own.
    EXPECT_EQ(m_created, 3);
}

TEST_F(ConnectionTest, RefusesWhatCannotBeReached)
{
    struct Case {
        const char* what;
        QString name;
        QString protocol;
        QString expected;
    } cases[] = {
        {"no identity",
         {},
         {},
         QStringLiteral("La conexión DCOMCnction no indica su servidor de aplicaciones (ServerName "
                        "o ServerGUID).")},
        {"unknown server",
         QStringLiteral("Nadie.Dmr"),
         {},
         QStringLiteral("Servidor de aplicaciones desconocido: Nadie.Dmr")},
        {"other transport", kName, QStringLiteral("dcom"),
         QStringLiteral("Protocolo de conexión no soportado: dcom")},
    };
    // The message for a missing identity names the connection by its object name, so this has to
    // be set before the first case.
    m_connection.setObjectName(QStringLiteral("DCOMCnction"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same connection serves all the cases, so each one sets both name and session and
        // inherits nothing from the case before. The last case uses a registered name, which
        // leaves the protocol as the only reason to refuse.
        m_connection.setServerName(c.name);
        SessionValues session;
        session.protocol = c.protocol;
        m_connection.setSession(session);
        EXPECT_EQ(failureOf<rtl::EDatabaseError>(
                      [&] { m_connection.getRecords(QStringLiteral("DtsPEcho"), {}, {}); }),
                  c.expected);
        EXPECT_FALSE(m_connection.connected());
    }
    // A refusal comes before any factory runs, even for the registered name.
    EXPECT_EQ(m_created, 0);
}

// A protocol with a transport reaches the named server through it, the
// session and identity passed on; the in-process servers are not asked.
TEST_F(ConnectionTest, ProtocolWithATransportReachesItsServer)
{
    QString askedFor;
    // Registered as "GRPC", asked for as "grpc" in the session and removed as "grpc": the protocol
    // is matched without regard to case.
    m_registry.addTransport(QStringLiteral("GRPC"),
                            [&](const QString& guid, const QString& name, const SessionValues& s) {
                                askedFor = guid + u' ' + name;
                                return std::make_unique<EchoServer>(s);
                            });
    m_connection.setServerGuid(QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}"));
    SessionValues session;
    session.protocol = QStringLiteral("grpc");
    session.server = QStringLiteral("servidor1:50051,servidor2:50051");
    m_connection.setSession(session);

    // This first use makes the connection. The transport hands the session to the EchoServer, so
    // comparing it whole shows that the server list and protocol arrived too.
    EXPECT_EQ(echo().session(), session);
    EXPECT_EQ(askedFor, QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2} ") + kName);
    // The factory of SetUp is registered under the same name, so a count of 0 proves that the
    // transport took precedence.
    EXPECT_EQ(m_created, 0);

    m_registry.removeTransport(QStringLiteral("grpc"));
    // Closed so that open() has to look up the protocol again; a connection still open would have
    // no need of the removed transport.
    m_connection.close();
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] { m_connection.open(); }),
              QStringLiteral("Protocolo de conexión no soportado: grpc"));
}

TEST_F(ConnectionTest, ClientDataSetOpensThroughTheConnection)
{
    // Points to the fixture's connection and, being local, is gone before it.
    db::ClientDataSet dataSet;
    dataSet.setObjectName(QStringLiteral("QryBiEmple"));
    dataSet.setProviderName(QStringLiteral("DtsPEcho"));
    dataSet.setRemoteServer(&m_connection);
    dataSet.params()
        .createParam(db::FieldType::SmallInt, QStringLiteral("pcodempr"))
        .setAsSmallInt(7);
    dataSet.params()
        .createParam(db::FieldType::Float, QStringLiteral("pcodempl"))
        .setAsFloat(1234.0);
    // The parameters travel with the request, and the echo provider sends them back as the fields
    // of a single record. Names, types and values can thus be checked over the whole way there and
    // back.
    dataSet.open();

    ASSERT_TRUE(dataSet.active());
    EXPECT_EQ(dataSet.fieldNames(),
              (QStringList{QStringLiteral("pcodempr"), QStringLiteral("pcodempl")}));
    // Asked for in upper case on purpose: a field is found whatever the case, while fieldNames()
    // keeps the spelling of the parameter.
    EXPECT_EQ(dataSet.fieldByName(QStringLiteral("PCODEMPR"))->dataType(), db::FieldType::SmallInt);
    EXPECT_EQ(dataSet.fieldByName(QStringLiteral("pcodempr"))->asInteger(), 7);
    EXPECT_EQ(dataSet.fieldByName(QStringLiteral("pcodempl"))->asFloat(), 1234.0);
    EXPECT_EQ(dataSet.recordCount(), 1);

    db::ClientDataSet unknown;
    unknown.setProviderName(QStringLiteral("DtsPNadie"));
    unknown.setRemoteServer(&m_connection);
    // The error has to come out of open() itself, and the data set must not be left active without
    // data.
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] { unknown.open(); }),
              QStringLiteral("Proveedor desconocido: DtsPNadie"));
    EXPECT_FALSE(unknown.active());
}

}  // namespace
