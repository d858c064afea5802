#pragma once

#include <QString>

#include <memory>

#include "remote/AppServer.h"
#include "remote/SessionValues.h"

namespace morvat::testing {

// A small application server for the remote layer's own tests: its one
// provider "DtsPEcho" answers one row holding the parameters it received (a
// field per parameter, named and typed after it, in the client's order);
// its method "Doblar" doubles its by-reference argument and answers 0.
// Every instance records the session it was made for.
class EchoServer : public remote::AppServer {
public:
    explicit EchoServer(remote::SessionValues session) : m_session(std::move(session)) {}

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;
    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override;

    const remote::SessionValues& session() const { return m_session; }
    const QString& lastCommandText() const { return m_lastCommandText; }

private:
    remote::SessionValues m_session;
    QString m_lastCommandText;
};

}  // namespace morvat::testing
