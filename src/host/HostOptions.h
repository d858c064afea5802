#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "session/SessionOptions.h"

namespace host {

// What morvat-host was asked to do:
//
//   morvat-host --db ALIAS [--server HOST:PORT,...] [--user USER] [--company CODE]
//               [--params TEXT] [--module PATH] [--screenshot FILE.png]
//
// The password is never an option: it comes from MORVAT_PASSWORD_FILE,
// MORVAT_PASSWORD or a prompt, and a --db URI that carries one is refused.
struct HostOptions : session::SessionOptions {
    QString parameters;
    QString modulePath;    // default: ../lib/morvat/libDIzArudo.so beside the program
    QString screenshot;    // empty: run interactively
    QString helpText;      // set when --help was asked for; nothing else is then
    bool version = false;  // --version: print it and nothing else
};

// Reads the options (`arguments` includes the program name). Answers them,
// or nothing after writing the reason, in one line, to `error`.
std::optional<HostOptions> parseHostOptions(const QStringList& arguments, QString& error);

// The module beside a program in `programDir` (a build tree or an installed
// prefix: bin/ next to lib/morvat/).
QString defaultModulePath(const QString& programDir);

}  // namespace host
