#pragma once

#include <QString>

#include <memory>

#include "remote/AppServer.h"

namespace server::access {

// The application server of one clerk's session, as the network serves it:
// what `inner` does, except that a vacation asked for under another user
// than the login's is refused the way the server refuses a payload (the
// Integer 1, the reason in the message, nothing stored). The user written
// into the audit columns is then always the clerk who logged in, whatever a
// client claims. The user codes are compared without regard to case, as the
// suite's codes are.
class ClerkServer : public remote::AppServer {
public:
    ClerkServer(std::unique_ptr<remote::AppServer> inner, QString user);

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;
    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override;
    bool lost() const override { return m_inner->lost(); }

private:
    std::unique_ptr<remote::AppServer> m_inner;
    QString m_user;
};

}  // namespace server::access
