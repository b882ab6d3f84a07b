// The manifest a source PC answers to /xfer/manifest, read the way the copier reads it.

#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_support.h"
#include "lan/game_transfer.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return 0;
    const std::optional<TransferManifest> manifest = TransferManifest::fromJson(doc.object());
    if (!manifest) return 0;
    FUZZ_CHECK(manifest->totalBytes() >= 0);
    if (manifest->launch) FUZZ_CHECK(isSafeRelativePath(manifest->launch->exe));
    for (const TransferFile& f : manifest->files) FUZZ_CHECK(isSafeRelativePath(f.path));

    // The server writes what the copier reads: the written text must read back whole.
    const QByteArray written = QJsonDocument(manifest->toJson()).toJson(QJsonDocument::Compact);
    const std::optional<TransferManifest> back =
        TransferManifest::fromJson(QJsonDocument::fromJson(written).object());
    FUZZ_CHECK(back);
    FUZZ_CHECK(back->files.size() == manifest->files.size() && back->dir == manifest->dir);
    FUZZ_CHECK(back->launch.has_value() == manifest->launch.has_value());
    return 0;
}
