/*
 * Checks how the client reads a failed gRPC status: whether it means a busy server, and which
 * message is raised from it. Four of the cases share RESOURCE_EXHAUSTED but differ in the expected
 * answer, so the code alone cannot decide. Each case goes through isBusy and then, by way of
 * raised(), through raiseFailure.
 */
#include <gtest/gtest.h>

#include "net/Failure.h"
#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct StatusCase {
    const char* name;
    grpc::Status status;
    bool busy;
    QString message;  // the start of what the client raises
};

// An empty result means that nothing was raised. It cannot pass for a message, because every case
// expects a text that is not empty. An exception of another type escapes and fails the test.
QString raised(const grpc::Status& status)
{
    try {
        net::raiseFailure(status);
    } catch (const rtl::EDatabaseError& failure) {
        return failure.message();
    }
    return {};
}

class FailureStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FailureStatusTest, TellsABusyServerFromAMessageOverTheLimit)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(net::isBusy(c.status), c.busy);
    const QString message = raised(c.status);
    EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits. SessionsAtTheLimit takes its status from failureStatus, which checks that the server's
// own message comes back to the client.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FailureStatusTest,
    ::testing::Values(
        StatusCase{"ReceivedTooLarge",
                   {grpc::StatusCode::RESOURCE_EXHAUSTED,
                    "Received message larger than max (102434 vs. 65536)"},
                   false,
                   u"La petición o su respuesta supera el tamaño máximo de mensaje"_s},
        StatusCase{"SentTooLarge",
                   {grpc::StatusCode::RESOURCE_EXHAUSTED,
                    "Sent message larger than max (102434 vs. 65536)"},
                   false,
                   u"La petición o su respuesta supera el tamaño máximo de mensaje"_s},
        StatusCase{"TransportOutOfThreads",
                   {grpc::StatusCode::RESOURCE_EXHAUSTED, "Server Threadpool Exhausted"},
                   true,
                   u"El servidor de aplicaciones está ocupado"_s},
        StatusCase{"SessionsAtTheLimit",
                   net::failureStatus(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                      rtl::EDatabaseError(u"Ya hay demasiadas sesiones."_s)),
                   true, u"Ya hay demasiadas sesiones."_s},
        StatusCase{"NoAnswerInTime",
                   {grpc::StatusCode::DEADLINE_EXCEEDED, "Deadline Exceeded"},
                   false,
                   u"El servidor de aplicaciones no respondió a tiempo."_s}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

}  // namespace
