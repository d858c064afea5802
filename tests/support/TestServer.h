#pragma once

#include <QString>
#include <QTemporaryDir>

#include "support/ServerProcess.h"
#include "support/TestDatabase.h"

namespace morvat::testing {

// The certificates every server of this test program shows, made on first
// use in a directory that lasts as long as the program. From then on the
// clerks' clients of the program trust their authority (MORVAT_SERVER_CA).
const TestCertificates& programCertificates();

// morvat-server on 127.0.0.1 with TLS over one test's database, what a
// network backend's session reaches: started when made (a failure to start
// fails the test), its settings and users in a directory of its own, killed
// by the destructor. The clerk of clerkOf(database) may log in.
class TestServer {
public:
    explicit TestServer(const TestDatabase& database);

    bool running() const { return m_process.running(); }
    // "127.0.0.1:PORT", the session's server value.
    const QString& address() const { return m_process.address(); }

private:
    QTemporaryDir m_dir;
    ServerProcess m_process;
};

}  // namespace morvat::testing
