#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace remote::network {

// How a clerk's client reaches the network servers. Read from the session's
// server value and the environment:
//  - the server value: "host:port[,host:port...]" or "unix:PATH", the
//    instances in the order tried;
//  - MORVAT_SERVER_CA: the PEM file of the authorities that sign the
//    servers' certificates (else the system's store);
//  - MORVAT_CLIENT_CERT and MORVAT_CLIENT_KEY: the client's own certificate
//    and key, for servers that ask for one (both or neither);
//  - MORVAT_CALL_TIMEOUT and MORVAT_RECORDS_TIMEOUT: the deadline of a call
//    and of a provider's records, in seconds;
//  - MORVAT_SERVER_PLAINTEXT: 1 to reach a server on 127.0.0.1 without TLS,
//    as one that listens there in plain text asks (0, or unset: TLS).
// A unix socket is always reached in plain text: it never leaves the
// machine, and its file's permissions decide who reaches it.
struct ClientSettings {
    QStringList addresses;
    // Without TLS to 127.0.0.1 too; never to another host.
    bool plainText = false;
    QString authorities;  // PEM text; empty: the system's store
    QString certificate;  // PEM text of the client's certificate, or empty
    QString key;          // and its key
    std::chrono::milliseconds callDeadline{std::chrono::seconds(30)};
    std::chrono::milliseconds recordsDeadline{std::chrono::seconds(120)};
    // What the client accepts in one answer: a large company's work table
    // is tens of megabytes.
    int maxReceiveBytes = 512 * 1024 * 1024;
};

// The settings for the server value `servers`. Raises rtl::EDatabaseError,
// in Spanish, for an address that is neither host:port nor unix:PATH (the
// message says that a database host belongs in the --db URI), a file that
// cannot be read, a timeout that is not a positive number of seconds, and
// plain text asked for with an address that is not on this machine.
ClientSettings clientSettings(const QString& servers);

// Whether `address` of `settings` is reached without TLS.
bool inPlainText(const ClientSettings& settings, const QString& address);

}  // namespace remote::network
