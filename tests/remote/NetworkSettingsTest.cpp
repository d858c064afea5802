// The addresses of a client's network servers, as --server and MORVAT_SERVER
// give them.
#include <gtest/gtest.h>

#include "remote/network/ClientSettings.h"
#include "rtl/Exception.h"
#include "support/Failure.h"
#include "support/ScopedVariable.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::failureOf;
using morvat::testing::ScopedVariable;

TEST(NetworkSettingsTest, TakesEveryAddressInOrder)
{
    // The blanks before the first address and around the second are gone from the expected list,
    // while the brackets of the IPv6 address and the unix: prefix stay as given.
    EXPECT_EQ(
        remote::network::clientSettings(u" uno:50051, 10.0.0.2:7000 ,[::1]:7001,unix:/run/m.sock"_s)
            .addresses,
        (QStringList{u"uno:50051"_s, u"10.0.0.2:7000"_s, u"[::1]:7001"_s, u"unix:/run/m.sock"_s}));
}

// What once named the database host is no application server: the message
// says where the database host goes now.
TEST(NetworkSettingsTest, RefusesWhatIsNoAddress)
{
    // One way to go wrong per entry: no port, port 0, a port above 65535, an empty item between
    // two good ones, a unix socket without a path, and text after the port. The fourth shows that
    // one bad item refuses the whole list.
    for (const QString& servers : {u"equipo"_s, u"equipo:0"_s, u"equipo:70000"_s, u"uno:1,,dos:2"_s,
                                   u"unix:"_s, u"equipo:5432/base"_s}) {
        SCOPED_TRACE(servers.toStdString());
        const QString refusal =
            failureOf<rtl::EDatabaseError>([&] { remote::network::clientSettings(servers); });
        EXPECT_TRUE(refusal.contains(u"no es una dirección del servidor de aplicaciones"_s))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(u"URI de --db"_s)) << refusal.toStdString();
    }
}

TEST(NetworkSettingsTest, ReadsDeadlinesFromTheEnvironment)
{
    qputenv("MORVAT_CALL_TIMEOUT", "2.5");
    qputenv("MORVAT_RECORDS_TIMEOUT", "0");
    // The call timeout of 2.5 is valid, so a refusal that opens with the other variable's name
    // shows that a deadline of zero seconds is not accepted.
    EXPECT_TRUE(failureOf<rtl::EDatabaseError>([] {
                    remote::network::clientSettings(u"a:1"_s);
                }).startsWith(u"MORVAT_RECORDS_TIMEOUT debe ser un número de segundos"_s));
    // The second read needs the call timeout still set and the bad value gone. It then gives 2.5 s
    // as 2500 ms, and the unset variable falls back to 120 s.
    qunsetenv("MORVAT_RECORDS_TIMEOUT");
    const remote::network::ClientSettings settings = remote::network::clientSettings(u"a:1"_s);
    qunsetenv("MORVAT_CALL_TIMEOUT");
    EXPECT_EQ(settings.callDeadline, std::chrono::milliseconds(2500));
    EXPECT_EQ(settings.recordsDeadline, std::chrono::seconds(120));
}

// Plain text is asked for explicitly and reaches only this machine; a unix
// socket never leaves it, so it is plain text whatever is asked.
TEST(NetworkSettingsTest, PlainTextGoesOnlyToThisMachineAndOnlyWhenAsked)
{
    {
        const ScopedVariable unasked("MORVAT_SERVER_PLAINTEXT", std::nullopt);
        const auto settings = remote::network::clientSettings(u"127.0.0.1:7000,unix:/run/m"_s);
        EXPECT_FALSE(remote::network::inPlainText(settings, u"127.0.0.1:7000"_s));
        EXPECT_TRUE(remote::network::inPlainText(settings, u"unix:/run/m"_s));
    }
    const ScopedVariable asked("MORVAT_SERVER_PLAINTEXT", "1");
    const auto settings = remote::network::clientSettings(u"127.0.0.1:7000,unix:/run/m"_s);
    EXPECT_TRUE(remote::network::inPlainText(settings, u"127.0.0.1:7000"_s));
    EXPECT_TRUE(remote::network::inPlainText(settings, u"unix:/run/m"_s));
    for (const QString& elsewhere :
         {u"10.0.0.2:7000"_s, u"localhost:7000"_s, u"[::1]:7000"_s, u"127.0.0.10:7000"_s}) {
        SCOPED_TRACE(elsewhere.toStdString());
        // A good address goes first, so the message has to name the one that was refused and not
        // simply the first of the list.
        const QString refusal = failureOf<rtl::EDatabaseError>(
            [&] { remote::network::clientSettings(u"127.0.0.1:7000,"_s + elsewhere); });
        EXPECT_EQ(
            refusal,
            u"MORVAT_SERVER_PLAINTEXT pide conectar sin TLS, y %1 no es un socket "
            u"unix ni 127.0.0.1: por la red la contraseña viajaría a la vista. "
            u"Conecte con TLS a ese servidor (sin MORVAT_SERVER_PLAINTEXT)."_s.arg(elsewhere));
    }
    // Any other value is an error, not a silent "no". This variable is set while `asked` is still
    // alive; the two are destroyed in reverse order.
    const ScopedVariable unclear("MORVAT_SERVER_PLAINTEXT", "sí");
    EXPECT_TRUE(failureOf<rtl::EDatabaseError>([] {
                    remote::network::clientSettings(u"127.0.0.1:7000"_s);
                }).startsWith(u"MORVAT_SERVER_PLAINTEXT debe ser 1"_s));
}

}  // namespace
