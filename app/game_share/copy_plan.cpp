#include "game_share/copy_plan.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <cstdlib>
#include <limits>

#include "game_share/partial_record.h"

namespace quillarene {

CopyWorkFiles::CopyWorkFiles(const QString& localDir, const QString& partialSuffix)
    : folder_(localDir + QStringLiteral(".qxcopy")), suffix_(partialSuffix) {}

QString CopyWorkFiles::partFor(const QString& relative) const {
    // Paths that differ only in case are one file on Windows, and one partial here.
    const QByteArray digest =
        QCryptographicHash::hash(relative.toLower().toUtf8(), QCryptographicHash::Sha256);
    return folder_ + u'/' + QString::fromLatin1(digest.left(16).toHex()) + suffix_;
}

QString copyLocalPath(const QString& localDir, const QString& relative) {
    return localDir + u'/' + relative;
}

std::optional<CopyPlan> planCopy(const TransferManifest& manifest, const QString& localDir,
                                 const CopyWorkFiles& work) {
    CopyPlan plan;
    for (const TransferFile& f : manifest.files) {
        if (f.size < 0 || f.size > std::numeric_limits<qint64>::max() - plan.total)
            return std::nullopt;
        plan.total += f.size;
        const QFileInfo local(copyLocalPath(localDir, f.path));
        if (local.isFile() && local.size() == f.size &&
            (f.mtime == 0 ||
             std::llabs(local.lastModified().toMSecsSinceEpoch() - f.mtime) <= 2000))
            continue;
        plan.todo.append(f);
        plan.todoBytes += f.size;
        const QFileInfo part(work.partFor(f.path));
        if (!part.isFile()) continue;
        plan.withPartial.insert(f.path);
        if (part.size() <= f.size && PartialRecord::holds(part.filePath(), f))
            plan.partialBytes += part.size();
    }
    return plan;
}

}  // namespace quillarene
