/*
 * Checks how a registry of server factories finds, replaces, removes and refuses its entries. A
 * tagged factory writes a mark into the company of the session it passes to an EchoServer, and
 * markOf reads that mark back from the created server, which tells which registration answered.
 * Each test fills a registry of its own. The failure cases work on the message text of the
 * EDatabaseError, either compared whole or just required not to be empty.
 */
#include <gtest/gtest.h>

#include "EchoServer.h"
#include "remote/ServerRegistry.h"
#include "rtl/Exception.h"
#include "support/Failure.h"

namespace {

using morvat::testing::EchoServer;
using morvat::testing::failureOf;
using remote::ServerRegistry;
using remote::SessionValues;

const QString kGuid = QStringLiteral("{9AF20D3D-2980-4730-8786-6358DF1B2DF2}");
const QString kName = QStringLiteral("MNmPvaca.MNmPvacaDmr");

// A factory that tags the servers it makes with `mark` in their company, so a
// test can tell which registration answered.
remote::ServerFactory taggedFactory(const QString& mark)
{
    // The mark is captured by value because the registry calls the factory after taggedFactory has
    // returned. The session arrives const, so the mark goes into a copy.
    return [mark](const SessionValues& session) {
        SessionValues tagged = session;
        tagged.company = mark;
        return std::make_unique<EchoServer>(tagged);
    };
}

QString markOf(const std::unique_ptr<remote::AppServer>& server)
{
    // The server must not be null. The cast to a reference throws std::bad_cast for any other kind
    // of server, so a wrong type fails the test.
    return dynamic_cast<EchoServer&>(*server).session().company;
}

TEST(ServerRegistry, ResolvesByIdentifierFirstThenByName)
{
    ServerRegistry registry;
    registry.add(kName, kGuid, taggedFactory(QStringLiteral("pvaca")));
    registry.add(QStringLiteral("Otro.Servidor"),
                 QStringLiteral("{11111111-2222-3333-4444-555555555555}"),
                 taggedFactory(QStringLiteral("otro")));

    // An empty identifier or name leaves the search to the other one. In the last case they point
    // to different servers: kGuid belongs to "pvaca" and the name to "otro", so a search by name
    // first would answer "otro".
    struct Case {
        const char* what;
        QString guid;
        QString name;
        QString expected;
    } cases[] = {
        {"name only, other case",
         {},
         QStringLiteral("mnmpvaca.mnmpvacadmr"),
         QStringLiteral("pvaca")},
        {"identifier without braces, lower case",
         QStringLiteral("9af20d3d-2980-4730-8786-6358df1b2df2"),
         {},
         QStringLiteral("pvaca")},
        {"identifier wins over a name of another server", kGuid, QStringLiteral("Otro.Servidor"),
         QStringLiteral("pvaca")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(markOf(registry.create(c.guid, c.name, {})), c.expected);
    }
}

TEST(ServerRegistry, UnknownServerIsNamedInTheMessage)
{
    ServerRegistry registry;
    registry.add(kName, kGuid, taggedFactory({}));
    EXPECT_EQ(failureOf<rtl::EDatabaseError>(
                  [&] { registry.create({}, QStringLiteral("Nadie.Dmr"), {}); }),
              QStringLiteral("Servidor de aplicaciones desconocido: Nadie.Dmr"));
    // kName is registered, yet it does not rescue an unknown identifier: a given identifier has to
    // match. The message then shows the name followed by the identifier.
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] {
                  registry.create(QStringLiteral("{00000000-0000-0000-0000-000000000000}"), kName,
                                  {});
              }),
              QStringLiteral("Servidor de aplicaciones desconocido: MNmPvaca.MNmPvacaDmr "
                             "{00000000-0000-0000-0000-000000000000}"));
}

TEST(ServerRegistry, AddingUnderTheSameNameOrIdentifierReplaces)
{
    ServerRegistry registry;
    registry.add(kName, kGuid, taggedFactory(QStringLiteral("first")));
    // The name differs in case alone, so this takes the place of the first entry. It brings no
    // identifier, and the old one is not carried over: kGuid finds nothing afterwards.
    registry.add(QStringLiteral("MNMPVACA.MNMPVACADMR"), {},
                 taggedFactory(QStringLiteral("second")));
    EXPECT_EQ(markOf(registry.create({}, kName, {})), QStringLiteral("second"));
    EXPECT_FALSE(failureOf<rtl::EDatabaseError>([&] { registry.create(kGuid, {}, {}); }).isEmpty())
        << "the replaced entry's identifier must be gone";

    // kGuid is free by now, so this entry stands beside "second" and does not replace it. That is
    // why kName is still there after the removal below.
    registry.add(QStringLiteral("Nuevo.Nombre"), kGuid, taggedFactory(QStringLiteral("third")));
    EXPECT_EQ(markOf(registry.create(kGuid, {}, {})), QStringLiteral("third"));

    registry.remove(QStringLiteral("nuevo.nombre"));
    EXPECT_FALSE(registry.contains(QStringLiteral("Nuevo.Nombre")));
    EXPECT_TRUE(registry.contains(kName));
}

TEST(ServerRegistry, RefusesRegistrationsThatCannotServe)
{
    ServerRegistry registry;
    EXPECT_FALSE(failureOf<rtl::EDatabaseError>([&] {
                     registry.add(QStringLiteral("  "), {}, taggedFactory({}));
                 }).isEmpty());
    EXPECT_FALSE(
        failureOf<rtl::EDatabaseError>([&] { registry.add(kName, {}, nullptr); }).isEmpty());
    // Registering this factory succeeds, since its null result shows up no sooner than when a
    // server is created.
    registry.add(kName, {},
                 [](const SessionValues&) { return std::unique_ptr<remote::AppServer>(); });
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] { registry.create({}, kName, {}); }),
              QStringLiteral("El servidor de aplicaciones MNmPvaca.MNmPvacaDmr no se pudo crear."));
}

TEST(ServerRegistry, FactoryFailuresReachTheCaller)
{
    ServerRegistry registry;
    registry.add(kName, {}, [](const SessionValues&) -> std::unique_ptr<remote::AppServer> {
        throw rtl::EDatabaseError(QStringLiteral("No se pudo abrir la base de datos"));
    });
    // The factory's own message arrives unchanged, without the registry's "no se pudo crear" text
    // around it.
    EXPECT_EQ(failureOf<rtl::EDatabaseError>([&] { registry.create({}, kName, {}); }),
              QStringLiteral("No se pudo abrir la base de datos"));
}

}  // namespace
