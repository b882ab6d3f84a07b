#pragma once

#include <QByteArray>
#include <memory>

namespace quillarene::test {

// A fresh Ed25519 key pair made for one test: the publishing side of signed manifests.
class Ed25519Signer {
public:
    Ed25519Signer();
    ~Ed25519Signer();
    Ed25519Signer(const Ed25519Signer&) = delete;
    Ed25519Signer& operator=(const Ed25519Signer&) = delete;

    // The 32 raw bytes of the public key.
    QByteArray publicKey() const;
    // The 64-byte signature of message.
    QByteArray sign(const QByteArray& message) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

}  // namespace quillarene::test
