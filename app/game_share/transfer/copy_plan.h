#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "lan/game_transfer.h"

namespace quillarene {

// Where one copy keeps its working files, the partial downloads and their records: a folder
// beside the target ("<target>.qxcopy"), one flat name per game file made from a digest of its
// lower-cased path. A manifest path never leaves the target, so no game file can land on one
// of these names, and the same game file finds its partial again in the next run.
class CopyWorkFiles {
public:
    CopyWorkFiles(const QString& localDir, const QString& partialSuffix);

    const QString& folder() const { return folder_; }
    QString partFor(const QString& relative) const;
    QString partNameFor(const QString& relative) const;  // partFor without the folder

private:
    QString folder_;
    QString suffix_;
};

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
