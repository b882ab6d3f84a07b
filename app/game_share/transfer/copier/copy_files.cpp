/*
 * Writes received files to disk, checks a finished copy and works out free space. A file's bytes
 * go to its part, which is synced, closed and only then renamed over the local file, so a failure
 * before the rename leaves the older copy as it was. writeWholeFile does this in one call;
 * writePart and placeFile split it, and placeFile must come second because it writes no bytes
 * itself. Failures come back as reason words, and an empty optional means success.
 */
#include "game_share/transfer/copier/copy_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_sync.h"
#include "base/platform.h"
#include "base/text_match.h"
#include "game_share/transfer/copier/copy_plan.h"
#include "game_share/transfer/copier/disk/copy_sync.h"
#include "game_share/transfer/copier/disk/disk_space_win32.h"
#include "game_share/transfer/copier/disk/disk_write.h"
#include "game_share/transfer/copier/partial_record.h"

namespace quillarene {
namespace {

constexpr qint64 kMinMargin = 268'435'456;

}  // namespace

QString fileFailure(const QFileDevice& file) {
    return file.error() == QFileDevice::ResourceError ? QStringLiteral("no-space")
                                                      : QStringLiteral("write-error");
}

namespace {

// A file flushed and closed in its part takes its place.
std::optional<QString> moveIntoPlace(const WholeFileWriter::File& file) {
    // One step: an older copy of the file stays until the new one takes its place.
    if (!replaceFile(file.part, file.local).isEmpty()) return QStringLiteral("write-error");
    // Removed only after the rename: if that fails, part and record stay together and planCopy can
    // still count them.
    QFile::remove(PartialRecord::pathFor(file.part));
    // planCopy compares this time with the manifest's, so a file left with its write time would be
    // fetched again. An mtime of 0 means there is none to set. Failing to set it does not fail the
    // copy.
    if (file.mtime > 0) {
        QFile done(file.local);
        if (done.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            done.setFileTime(QDateTime::fromMSecsSinceEpoch(file.mtime),
                             QFileDevice::FileModificationTime);
    }
    return std::nullopt;
}

// Opens the part (truncated for bytes to write), writes them, hands the file to sync while
// open; flushed says whether that is fileWritten (the file is whole) or partWritten.
std::optional<QString> writeAndSync(const WholeFileWriter::File& file, CopySync* sync,
                                    bool flushed) {
    QFile out(file.part);
    // Append keeps the bytes already in the part; Truncate drops leftovers of an earlier attempt,
    // which could otherwise trail a shorter file.
    const QIODevice::OpenMode mode = file.inPart ? QIODevice::WriteOnly | QIODevice::Append
                                                 : QIODevice::WriteOnly | QIODevice::Truncate;
    // Unbuffered leaves nothing in Qt's own buffer, so sync sees a handle whose bytes have all
    // reached the system.
    if (!out.open(mode | QIODevice::Unbuffered)) return fileFailure(out);
    if (!file.inPart)
        if (const DiskError error = writeAll(out, file.bytes.constData(), file.bytes.size());
            error.failed())
            return diskFailure(error);
    if (sync && flushed)
        if (const DiskError error = sync->fileWritten(out); error.failed())
            return diskFailure(error);
    // The disk may take it now; its flush comes later.
    if (sync && !flushed) sync->partWritten(out);
    out.close();
    // Checked after closing, so an error from the close also stops the caller before the rename.
    if (out.error() != QFileDevice::NoError) return fileFailure(out);
    return std::nullopt;
}

}  // namespace

std::optional<QString> writeWholeFile(const WholeFileWriter::File& file, CopySync* sync) {
    if (std::optional<QString> failure = writeAndSync(file, sync, true)) return failure;
    return moveIntoPlace(file);
}

std::optional<QString> writePart(const WholeFileWriter::File& file, CopySync* sync) {
    return writeAndSync(file, sync, false);
}

std::optional<QString> placeFile(const WholeFileWriter::File& file, CopySync* sync) {
    WholeFileWriter::File inPart = file;
    // Set on a copy so that writeAndSync opens the part for append and skips the write; otherwise
    // it would truncate what writePart stored.
    inPart.inPart = true;
    if (std::optional<QString> failure = writeAndSync(inPart, sync, true)) return failure;
    return moveIntoPlace(file);
}

// Compares sizes only, not times. An empty list gives true.
bool allInPlace(const QList<TransferFile>& files, const QString& localDir) {
    std::atomic<bool> ok{true};
    const auto check = [&](qsizetype from, qsizetype to) {
        // One mismatch settles the answer, so the flag stops the other threads early. Relaxed
        // order is enough, since it guards no other data and the joins come before the final read.
        for (qsizetype i = from; i < to && ok.load(std::memory_order_relaxed); ++i) {
            const QFileInfo local(copyLocalPath(localDir, files[i].path));
            if (!local.isFile() || local.size() != files[i].size) ok = false;
        }
    };
    constexpr qsizetype kFilesPerThread = 2000;
    // hardware_concurrency may return 0, which the clamp raises to 1. With 5000 files and at least
    // two cores this gives 2 threads and a slice of 2500: the caller checks 0 to 2499, the helper
    // 2500 to 4999.
    const qsizetype threads = std::clamp<qsizetype>(
        std::min<qsizetype>(files.size() / kFilesPerThread, std::thread::hardware_concurrency()), 1,
        4);
    std::vector<std::thread> helpers;
    const qsizetype slice = (files.size() + threads - 1) / threads;
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(check, t * slice, std::min(files.size(), (t + 1) * slice));
    check(0, std::min(files.size(), slice));
    for (std::thread& h : helpers) h.join();
    return ok;
}

std::optional<qint64> freeBytesAt(const QString& path) {
    if constexpr (kWindowsBuild) {
        const auto free = freeBytesAtWin32(QDir::toNativeSeparators(path).toStdWString());
        if (!free) return std::nullopt;
        // The unsigned count is capped so that it cannot turn negative in the cast.
        return static_cast<qint64>(std::min<std::uint64_t>(*free, INT64_MAX));
    }
    // Drive letters exist only on Windows; elsewhere the nearest existing folder answers.
    if (hasDriveLetter(path)) return std::nullopt;
    QString probe = QDir::cleanPath(path);
    // The target may not exist before a first copy: for /games/a/b with only /games present, the
    // answer is that of /games.
    while (!probe.isEmpty() && !QFileInfo(probe).isDir()) {
        const QString parent = QFileInfo(probe).path();
        // A root is its own parent; without this the walk could go on for ever.
        if (parent == probe) break;
        probe = parent;
    }
    QStorageInfo storage(probe);
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    return storage.bytesAvailable();
}

// A need of 1,000,000,000 gets the floor and gives 1,268,435,456; 20,000,000,000 gets 2 % and
// gives 20,400,000,000.
qint64 requiredFreeBytes(qint64 need) {
    if (need <= 0) return 0;
    const qint64 margin = std::max<qint64>(std::llround(double(need) * 0.02), kMinMargin);
    // Compared by subtraction because the sum itself could overflow; a need that large is answered
    // with the maximum.
    return need > INT64_MAX - margin ? INT64_MAX : need + margin;
}

}  // namespace quillarene
