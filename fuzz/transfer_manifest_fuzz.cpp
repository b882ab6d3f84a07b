// The manifest a source PC answers to /xfer/manifest, read the way the copier reads it, and
// the copier's plan over it: the sizes' total, where each file lands and its working file.

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <limits>

#include "fuzz_support.h"
#include "game_share/transfer/copier/copy_plan.h"
#include "game_share/transfer/copier/partial_record.h"
#include "lan/game_transfer.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    // The copier reads the text as it comes; whatever it reads, Qt's document reader reads
    // too, in pieces of any size.
    const std::optional<TransferManifest> streamed = TransferManifest::fromJsonText(body);
    qsizetype at = 0;
    const qsizetype piece = size > 0 ? 1 + data[0] % 13 : 1;
    FUZZ_CHECK(TransferManifest::fromJsonText([&]() -> QByteArrayView {
                   const QByteArrayView out =
                       QByteArrayView(body).sliced(at, std::min(piece, body.size() - at));
                   at += out.size();
                   return out;
               }) == streamed);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    const bool isDocument = QByteArrayView(body).isValidUtf8() &&
                            error.error == QJsonParseError::NoError && doc.isObject();
    if (streamed) FUZZ_CHECK(isDocument && TransferManifest::fromJson(doc.object()) == streamed);
    if (!isDocument) return 0;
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
    FUZZ_CHECK(TransferManifest::fromJsonText(manifest->toCompactJson()) == back);
    FUZZ_CHECK(back->files.size() == manifest->files.size() && back->dir == manifest->dir);
    FUZZ_CHECK(back->launch.has_value() == manifest->launch.has_value());

    // Planned into a folder that does not exist, every file is to fetch but those the
    // manifest places in the working folder, which are never copied.
    const QString dir = QStringLiteral("/nonexistent-quillarene-fuzz/Game");
    const CopyWorkFiles work(dir, QStringLiteral(".qxpart"));
    const std::optional<CopyPlan> plan = planCopy(*manifest, dir, work);
    FUZZ_CHECK(plan);
    qint64 sum = 0;
    qsizetype copied = 0;
    for (const TransferFile& f : manifest->files) {
        FUZZ_CHECK(f.size >= 0 && f.size <= std::numeric_limits<qint64>::max() - sum);
        if (CopyWorkFiles::isWorkPath(f.path)) continue;
        sum += f.size;
        ++copied;
    }
    FUZZ_CHECK(plan->total == sum && plan->todoBytes == sum && plan->partialBytes == 0);
    FUZZ_CHECK(plan->todo.size() == copied && plan->need() >= 0);
    // Each file lands inside the target and outside its working folder; no working file shares
    // a name with a game file or with another file's working files.
    QSet<QString> landed;
    const QString workPrefix = (work.folder() + u'/').toLower();
    for (const TransferFile& f : plan->todo) {
        const QString local = copyLocalPath(dir, f.path);
        FUZZ_CHECK(local.startsWith(dir + u'/') && !local.contains(QLatin1String("/../")));
        FUZZ_CHECK(!local.toLower().startsWith(workPrefix));
        landed.insert(local.toLower());
    }
    QSet<QString> working;
    for (const TransferFile& f : plan->todo) {
        const QString part = work.partFor(f.path);
        FUZZ_CHECK(part.startsWith(work.folder() + u'/'));
        FUZZ_CHECK(part.mid(workPrefix.size()).indexOf(u'/') < 0);
        for (const QString& name : {part, PartialRecord::pathFor(part)}) {
            FUZZ_CHECK(!landed.contains(name.toLower()));
            FUZZ_CHECK(!working.contains(name.toLower()));
            working.insert(name.toLower());
        }
    }
    return 0;
}
