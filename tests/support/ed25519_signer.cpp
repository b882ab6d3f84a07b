#include "support/ed25519_signer.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quillarene::test {

struct Ed25519Signer::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

Ed25519Signer::Ed25519Signer() : key_(std::make_unique<Key>()) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool made =
        ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key_->pkey) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!made) throw std::runtime_error("Ed25519 key generation failed");
}

Ed25519Signer::~Ed25519Signer() = default;

QByteArray Ed25519Signer::publicKey() const {
    QByteArray raw(32, '\0');
    size_t size = static_cast<size_t>(raw.size());
    EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char*>(raw.data()), &size);
    raw.resize(static_cast<qsizetype>(size));
    return raw;
}

QByteArray Ed25519Signer::sign(const QByteArray& message) const {
    QByteArray signature(64, '\0');
    size_t size = static_cast<size_t>(signature.size());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_->pkey) == 1 &&
                    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                   reinterpret_cast<const unsigned char*>(message.constData()),
                                   static_cast<size_t>(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

}  // namespace quillarene::test
