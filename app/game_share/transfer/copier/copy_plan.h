#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "lan/game_transfer.h"

namespace quillarene {

// Where one copy keeps its working files, the partial downloads and their records: a hidden
// folder inside the target (".qxcopy"), one flat name per game file made from a digest of its
// lower-cased path. Inside the target it is on the target's own volume, so a finished file is
// renamed into place without crossing drives, and it needs no right to write beside the
// target. Manifest entries under it are never copied, so no game file lands on these names,
// and the same game file finds its partial again in the next run.
class CopyWorkFiles {
public:
    CopyWorkFiles(const QString& localDir, const QString& partialSuffix);

    static QString folderName() { return QStringLiteral(".qxcopy"); }
    // True when a manifest path lies in the working folder: by its name in any case, or by the
    // short name Windows gives it ("QXCOPY~1").
    static bool isWorkPath(const QString& relative);

    const QString& folder() const { return folder_; }
    // The working folder of the last layout, beside the target ("<target>.qxcopy").
    const QString& besideFolder() const { return besideFolder_; }
    const QString& suffix() const { return suffix_; }
    QString partFor(const QString& relative) const;
    QString partNameFor(const QString& relative) const;  // partFor without the folder

private:
    QString folder_;
    QString besideFolder_;
    QString suffix_;
};

// Partials that older layouts left: the working folder beside the target, and "<file>.qxpart"
// with its record beside each game file. Those of files still in the manifest move into the
// working folder, to be resumed there; all others are removed. False when the working folder
// could not be made.
bool adoptOlderPartials(const TransferManifest& manifest, const QString& localDir,
                        const CopyWorkFiles& work);

// What one copy still has to fetch, worked out from the manifest and what is on disk.
struct CopyPlan {
    QList<TransferFile> todo;   // in manifest order
    QSet<QString> withPartial;  // to-do paths whose partial file exists now
    qint64 total = 0;           // the whole game
    qint64 todoBytes = 0;       // sizes of the to-do files
    qint64 partialBytes = 0;    // held in partials begun from today's entries

    qint64 need() const { return todoBytes - partialBytes; }
};

// A game file's place in the target folder (a path of this system).
QString copyLocalPath(const QString& localDir, const QString& relative);

// A file is complete when it is here with the manifest's size and, when the manifest has a
// time, within 2 s of it; every other file is to fetch. Nothing when the sizes do not sum
// within 64 bits: no space check could be trusted.
std::optional<CopyPlan> planCopy(const TransferManifest& manifest, const QString& localDir,
                                 const CopyWorkFiles& work);

}  // namespace quillarene
