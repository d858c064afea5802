/*
 * Checks PEM files by loading them with OpenSSL, and answers with a Spanish sentence for the first
 * problem met or an empty string. Both public functions read a file into memory, parse it from
 * there and let the smart pointers free the OpenSSL objects. The text travels through a `problem`
 * reference that the helpers fill only on failure.
 */
#include "server/access/TlsFiles.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace server::access {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Certificate = std::unique_ptr<X509, X509Free>;
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyFree>;

// An encrypted key is refused rather than OpenSSL's asking for its
// passphrase on the terminal of a server that has none.
int noPassphrase(char*, int, int, void*)
{
    return 0;
}

// The file's bytes in a memory BIO, or the reason it cannot be read.
Bio readPem(const QString& path, QByteArray& bytes, QString& problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("No se pudo leer %1: %2.").arg(path, file.errorString());
        return {};
    }
    // The BIO reads these bytes in place without copying them, so the caller owns the array and
    // must declare it before the BIO, to outlive it.
    bytes = file.readAll();
    return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

// Parses only the first certificate of the file; later ones, as in a chain, are not looked at.
Certificate firstCertificate(const QString& path, QString& problem)
{
    QByteArray bytes;
    const Bio bio = readPem(path, bytes, problem);
    if (!bio)
        return {};
    Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, noPassphrase, nullptr));
    if (!certificate)
        problem = QStringLiteral("%1 no tiene ningún certificado en formato PEM.").arg(path);
    return certificate;
}

}  // namespace

QString certificateAndKeyProblem(const QString& certificateFile, const QString& keyFile)
{
    QString problem;
    const Certificate certificate = firstCertificate(certificateFile, problem);
    if (!certificate)
        return problem;
    QByteArray bytes;
    const Bio bio = readPem(keyFile, bytes, problem);
    if (!bio)
        return problem;
    const PrivateKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    // The parsed key holds its own copy, so the file's text is cleared at once, before the early
    // returns below.
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    if (!key) {
        return QStringLiteral("%1 no tiene una clave privada en formato PEM sin cifrar.")
            .arg(keyFile);
    }
    // Compares the certificate's public key with the private key's; 1 is the only answer that
    // means they match.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        return QStringLiteral("La clave %1 no es la del certificado %2.")
            .arg(keyFile, certificateFile);
    }
    return {};
}

QString authoritiesProblem(const QString& file)
{
    QString problem;
    // The certificate itself is not needed: `problem` stays empty when one was read.
    firstCertificate(file, problem);
    return problem;
}

}  // namespace server::access
