#pragma once

#include <QString>
#include <memory>

#include "game_share/transfer/copier/disk/disk_write.h"

class QFile;

namespace quillarene {

// How a copy puts what it wrote onto the disk for good before it reports the copy done, so
// a power cut after "done" finds the game whole.
class CopySync {
public:
    virtual ~CopySync() = default;

    // Some more of a file is written: its bytes may start for the disk now, so that little is
    // left for the flush at the end. Called on the writer threads; waits for nothing.
    virtual void partWritten(QFile& file) = 0;
    // A file fully written and still open, before it is renamed into place. Called on the
    // copier's writer threads, never on its event loop, several at once, so that the flushes
    // of many small files overlap.
    virtual DiskError fileWritten(QFile& file) = 0;
    // One file that must be on the disk before it takes its name (the Steam app manifest's
    // temporary file): flushed now, not batched. Off the event loop too.
    virtual DiskError flushNow(QFile& file) = 0;
    // After the last file of folder was renamed into place: the files written under it and
    // their folder entries are on the disk when this returns. Off the event loop too.
    virtual DiskError allWritten(const QString& folder) = 0;
    // True when fileWritten waits for the disk. The copier then flushes many files at once and
    // each a moment after its write, when the disk has mostly written it already.
    virtual bool flushesEachFile() const { return false; }

    // This system's: perFile() on Windows, batched() elsewhere.
    static std::shared_ptr<CopySync> system();
    // Each file is flushed before it takes its name (FlushFileBuffers on Windows, fsync
    // elsewhere), a big one started for the disk as it is written; the renames that follow are
    // written through on Windows, so nothing is left for the end.
    static std::shared_ptr<CopySync> perFile();
    // Write-back hints as the files are written and one syncfs at the end, which puts every
    // file and folder entry of the file system on the disk at once: a game of 20,000 small
    // files costs one flush, not 20,000. Windows has no such call; there it is perFile().
    static std::shared_ptr<CopySync> batched();
    // Flushes nothing: for measuring what the flush costs.
    static std::shared_ptr<CopySync> none();
};

}  // namespace quillarene
