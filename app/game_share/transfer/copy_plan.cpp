/*
 * Compares a manifest with the disk to find which files a copy must still fetch and how many bytes
 * they take. planCopy walks the manifest once: a complete file is skipped, any other joins the
 * to-do list and is then matched against the partials in the working folder. Names come from
 * CopyWorkFiles, so a later run finds a partial only with the same target folder and suffix.
 */
#include "game_share/transfer/copy_plan.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cstdlib>
#include <limits>

#include "game_share/transfer/partial_record.h"

namespace quillarene {

CopyWorkFiles::CopyWorkFiles(const QString& localDir, const QString& partialSuffix)
    : folder_(localDir + QStringLiteral(".qxcopy")), suffix_(partialSuffix) {}

QString CopyWorkFiles::partNameFor(const QString& relative) const {
    // Paths that differ only in case are one file on Windows, and one partial here.
    const QByteArray digest =
        QCryptographicHash::hash(relative.toLower().toUtf8(), QCryptographicHash::Sha256);
    // 16 bytes give 32 hex digits, so a long or nested path still becomes a short name without
    // separators.
    return QString::fromLatin1(digest.left(16).toHex()) + suffix_;
}

QString CopyWorkFiles::partFor(const QString& relative) const {
    return folder_ + u'/' + partNameFor(relative);
}

QString copyLocalPath(const QString& localDir, const QString& relative) {
    return localDir + u'/' + relative;
}

std::optional<CopyPlan> planCopy(const TransferManifest& manifest, const QString& localDir,
                                 const CopyWorkFiles& work) {
    CopyPlan plan;
    // A fresh copy has none of the game's folders yet and no working folder: a folder that is
    // not there holds no file, so its files are not looked up one by one.
    QHash<QString, bool> folderExists;
    const auto inExistingFolder = [&](const QString& path) {
        const QString folder = path.left(path.lastIndexOf(u'/'));
        auto it = folderExists.constFind(folder);
        if (it == folderExists.constEnd())
            it = folderExists.insert(folder, QFileInfo(folder).isDir());
        return it.value();
    };
    // One listing spares a disk lookup per file; a missing working folder gives an empty list.
    const QStringList partNames = QDir(work.folder()).entryList(QDir::Files | QDir::Hidden);
    const QSet<QString> parts(partNames.begin(), partNames.end());
    for (const TransferFile& f : manifest.files) {
        // Subtracting from the limit keeps the check itself from overflowing, as plan.total is
        // never negative.
        if (f.size < 0 || f.size > std::numeric_limits<qint64>::max() - plan.total)
            return std::nullopt;
        plan.total += f.size;
        const QString localPath = copyLocalPath(localDir, f.path);
        if (inExistingFolder(localPath)) {
            const QFileInfo local(localPath);
            if (local.isFile() && local.size() == f.size &&
                (f.mtime == 0 ||
                 std::llabs(local.lastModified().toMSecsSinceEpoch() - f.mtime) <= 2000))
                continue;
        }
        plan.todo.append(f);
        plan.todoBytes += f.size;
        if (parts.isEmpty()) continue;
        const QString name = work.partNameFor(f.path);
        if (!parts.contains(name)) continue;
        const QFileInfo part(work.folder() + u'/' + name);
        if (!part.isFile()) continue;
        // Noted even when stale: GameCopier skips the disk check for paths not in this set, and
        // that check removes unusable partials.
        plan.withPartial.insert(f.path);
        // With 40 of 100 bytes held, need() counts 60; an oversized or mismatched partial saves
        // nothing.
        if (part.size() <= f.size && PartialRecord::holds(part.filePath(), f))
            plan.partialBytes += part.size();
    }
    return plan;
}

}  // namespace quillarene
