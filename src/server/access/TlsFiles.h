#pragma once

#include <QString>

namespace server::access {

// What keeps the PEM certificate `certificateFile` and its private key
// `keyFile` from serving TLS, in Spanish: a file that cannot be read, is no
// certificate or key, or a key that is not the certificate's. Empty when
// they serve.
QString certificateAndKeyProblem(const QString& certificateFile, const QString& keyFile);

// The same for a PEM file of certificate authorities: unreadable, or without
// a certificate.
QString authoritiesProblem(const QString& file);

}  // namespace server::access
