/*
 * Makes one set of certificates per program, with their authority put in MORVAT_SERVER_CA before
 * any caller gets them, and starts test servers that use them.
 */
#include "support/TestServer.h"

#include <memory>

namespace morvat::testing {

const TestCertificates& programCertificates()
{
    static const QTemporaryDir dir;
    static const auto certificates = [] {
        auto made = std::make_unique<TestCertificates>(dir.path());
        qputenv("MORVAT_SERVER_CA", made->authority.toLocal8Bit());
        return made;
    }();
    return *certificates;
}

// m_dir is declared before m_process, so the directory outlives the server that works in it.
TestServer::TestServer(const TestDatabase& database)
    : m_process(m_dir.path(), database, programCertificates())
{
}

}  // namespace morvat::testing
