#pragma once

#include <QString>

namespace remote {

// The session as the host hands it to the module, passed on to the factory of
// the application server a connection creates.
//  - protocol: the transport; "local" (or empty) is the in-process server.
//  - alias: the database the server opens (a SQLite path or "sqlite:PATH", a
//    "postgresql://" URI or a PostgreSQL database name).
//  - server, user, password: the database host and login, where the alias
//    does not carry them.
// The password lives in memory only: nothing that receives these values may
// log it, store it or put it in a message.
struct SessionValues {
    QString protocol;
    QString alias;
    QString server;
    QString user;
    QString password;
    QString company;
    QString parameters;
    QString clientVersion;

    friend bool operator==(const SessionValues&, const SessionValues&) = default;
};

}  // namespace remote
