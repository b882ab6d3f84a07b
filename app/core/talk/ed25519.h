#pragma once

#include <QByteArray>

namespace quillarene {

// Whether signature (64 bytes) is an Ed25519 signature of message by publicKey (32 raw bytes).
// Keys or signatures of the wrong size, and any failure inside, count as not verified.
bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature);

}  // namespace quillarene
