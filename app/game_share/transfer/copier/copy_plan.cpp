/*
 * Works out what a copy has to fetch and where its partial downloads lie. planCopy only reads the
 * disk, while adoptOlderPartials moves and deletes files. Partials left by older layouts count in
 * a plan only if adoptOlderPartials ran first, because planCopy looks in the working folder alone.
 * Both get a partial's name from CopyWorkFiles, which ties it to the manifest path without storing
 * a table.
 */
#include "game_share/transfer/copier/copy_plan.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cstdlib>
#include <limits>

#include "base/atomic_file.h"
#include "base/text_match.h"
#include "game_share/pc_files.h"
#include "game_share/transfer/copier/partial_record.h"

namespace quillarene {

// localDir must come without a trailing slash: "D:/g" gives "D:/g/.qxcopy" and "D:/g.qxcopy", but
// "D:/g/" would make both name the same folder.
CopyWorkFiles::CopyWorkFiles(const QString& localDir, const QString& partialSuffix)
    : folder_(localDir + u'/' + folderName()),
      besideFolder_(localDir + QStringLiteral(".qxcopy")),
      suffix_(partialSuffix) {}

bool CopyWorkFiles::isWorkPath(const QString& relative) {
    // Only the first component counts, so "data/.qxcopy/x" is an ordinary path. Without a slash,
    // indexOf gives -1 and left returns the whole name.
    const QStringView first = QStringView(relative).left(relative.indexOf(u'/'));
    if (first.compare(folderName(), Qt::CaseInsensitive) == 0) return true;
    // Eight characters are the seven of the prefix plus one digit; this spares nearly every path
    // the regular expression.
    if (first.size() < 8 || !first.startsWith(u"qxcopy~", Qt::CaseInsensitive)) return false;
    static const QRegularExpression kShortName = anchoredRegex("qxcopy~[0-9]{1,6}");
    return fullMatch(kShortName, first.toString().toLower());
}

QString CopyWorkFiles::partNameFor(const QString& relative) const {
    // Paths that differ only in case are one file on Windows, and one partial here.
    const QByteArray digest =
        QCryptographicHash::hash(relative.toLower().toUtf8(), QCryptographicHash::Sha256);
    // Sixteen digest bytes become 32 hex digits, so deep paths still give short, flat names.
    // Changing this scheme would keep later runs from finding the partials already on disk.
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
    // Remembers each folder's answer, so thousands of files in one missing folder cost a single
    // lookup.
    const auto inExistingFolder = [&](const QString& path) {
        const QString folder = path.left(path.lastIndexOf(u'/'));
        auto it = folderExists.constFind(folder);
        if (it == folderExists.constEnd())
            it = folderExists.insert(folder, QFileInfo(folder).isDir());
        return it.value();
    };
    // A missing folder lists as empty, and the loop then skips the partial checks.
    const QStringList partNames = QDir(work.folder()).entryList(QDir::Files | QDir::Hidden);
    const QSet<QString> parts(partNames.begin(), partNames.end());
    for (const TransferFile& f : manifest.files) {
        if (CopyWorkFiles::isWorkPath(f.path)) continue;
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
        // Recorded even when the partial is too long or its record does not match; only its bytes
        // are left out below.
        plan.withPartial.insert(f.path);
        // A 100-byte file with a matching 40-byte partial leaves 60 to fetch; a 120-byte partial
        // counts for nothing and leaves 100. No partial counts for more than its file, so need()
        // cannot go negative.
        if (part.size() <= f.size && PartialRecord::holds(part.filePath(), f))
            plan.partialBytes += part.size();
    }
    return plan;
}

namespace {

// A partial moves to where this run resumes it; one that cannot (another volume, a newer one
// already there) is removed.
void moveOrRemove(const QString& from, const QString& to) {
    // What is already at the destination wins. Losing the other partial costs only a repeated
    // download.
    if (QFileInfo::exists(to) || !replaceFile(from, to).isEmpty()) QFile::remove(from);
}

}  // namespace

bool adoptOlderPartials(const TransferManifest& manifest, const QString& localDir,
                        const CopyWorkFiles& work) {
    const QString suffix = work.suffix();
    // Applied to the bare suffix, this gives the ending of record names, which relies on pathFor
    // only appending to its argument.
    const QString recordSuffix = PartialRecord::pathFor(suffix);
    const auto isWorkName = [&](const QString& name) {
        return name.endsWith(suffix) || name.endsWith(recordSuffix);
    };
    const auto ensureFolder = [&] { return QDir().mkpath(work.folder()); };

    const QFileInfo beside(work.besideFolder());
    // A link is not followed, so the folder it points to is neither emptied nor removed.
    if (beside.isDir() && !beside.isSymLink()) {
        if (!ensureFolder()) return false;
        const QDir old(work.besideFolder());
        for (const QString& name : old.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            if (isWorkName(name)) moveOrRemove(old.filePath(name), work.folder() + u'/' + name);
        // Comes after the moves, since whatever is still inside is deleted with the folder.
        removeLocalTree(work.besideFolder());
    }

    if (!QFileInfo(localDir).isDir()) return true;
    // The layout before kept "<file>.qxpart" and its record beside the game file.
    QDirIterator it(localDir, {u'*' + suffix, u'*' + recordSuffix},
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    const QString workPrefix = work.folder() + u'/';
    QHash<QString, QString> named;  // lower-cased manifest path -> manifest path
    while (it.hasNext()) {
        const QString path = it.next();
        // Partials in the working folder have digest names that match no game file, so without
        // this they would be removed as leftovers. It also skips those moved there during this
        // walk.
        if (path.startsWith(workPrefix)) continue;
        // Built at the first leftover found, so a folder without any does not pay for it.
        if (named.isEmpty())
            for (const TransferFile& f : manifest.files) named.insert(f.path.toLower(), f.path);
        const QString relative = path.mid(localDir.size() + 1);
        // A game file may itself be named like a partial.
        if (named.contains(relative.toLower())) continue;
        const bool record = relative.endsWith(recordSuffix);
        // With the suffix ".qxpart", "maps/A.pak.qxpart" becomes "maps/a.pak", the form of the
        // keys in named.
        const QString game =
            relative.chopped(record ? recordSuffix.size() : suffix.size()).toLower();
        const auto entry = named.constFind(game);
        // Files no longer in the manifest, and entries planCopy skips, would never resume their
        // partials.
        if (entry == named.constEnd() || CopyWorkFiles::isWorkPath(entry.value())) {
            QFile::remove(path);
            continue;
        }
        if (!ensureFolder()) return false;
        const QString part = work.partFor(entry.value());
        // Part and record are found separately, in either order; both names derive from the same
        // entry, so they end up paired again.
        moveOrRemove(path, record ? PartialRecord::pathFor(part) : part);
    }
    return true;
}

}  // namespace quillarene
