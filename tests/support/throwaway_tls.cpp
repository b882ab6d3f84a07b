#include "support/throwaway_tls.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <stdexcept>

namespace quillarene::test {
namespace {

QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                      long serial, bool authority) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (authority) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

QByteArray certificatePem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    const QByteArray pem = bioText(bio);
    BIO_free(bio);
    return pem;
}

}  // namespace

ThrowawayTls::ThrowawayTls() {
    EVP_PKEY* caKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    EVP_PKEY* serverKeyPair = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!caKey || !serverKeyPair) throw std::runtime_error("key generation");
    X509* ca = makeCertificate(caKey, "Throw-away test authority", nullptr, nullptr, 1, true);
    X509* leaf = makeCertificate(serverKeyPair, "127.0.0.1", ca, caKey, 2, false);
    authority = QSslCertificate(certificatePem(ca), QSsl::Pem);
    server = QSslCertificate(certificatePem(leaf), QSsl::Pem);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, serverKeyPair, nullptr, nullptr, 0, nullptr, nullptr);
    serverKey = QSslKey(bioText(bio), QSsl::Ec, QSsl::Pem);
    BIO_free(bio);
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(serverKeyPair);
    EVP_PKEY_free(caKey);
}

const ThrowawayTls& ThrowawayTls::instance() {
    static const ThrowawayTls tls;
    return tls;
}

QSslConfiguration ThrowawayTls::clientConfiguration() const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates({authority});
    return c;
}

QSslConfiguration ThrowawayTls::serverConfiguration() const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(server);
    c.setPrivateKey(serverKey);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

}  // namespace quillarene::test
