/*
 * Gives the copier three ways to bring written files to the disk: a flush per file, write-back
 * hints with one file system flush at the end, or no flush at all. Writer threads call partWritten
 * and fileWritten, and the closing step calls flushNow and allWritten. The classes hold no fields,
 * so one shared object of each serves several threads without a lock.
 */
#include "game_share/transfer/copier/disk/copy_sync.h"

#include <QFile>

#include <cerrno>

#include "base/file_sync.h"
#include "base/platform.h"
#include "game_share/transfer/copier/disk/disk_write_posix.h"

namespace quillarene {
namespace {

constexpr long kWindowsWriteFault = 29;  // ERROR_WRITE_FAULT

// The flush tells only whether it worked, so a failure gets a fixed nonzero code. full stays
// false, which diskFailure turns into "write-error".
DiskError flushed(QFile& file) {
    if (syncFileToDisk(file)) return {};
    return {kWindowsBuild ? kWindowsWriteFault : long(EIO), false};
}

// Starts the disk on what is written so far. Windows' cache writes behind on its own; Linux
// leaves a big file's pages for its flush unless told.
void startWriteback(QFile& file) {
    if constexpr (!kWindowsBuild)
        if (file.handle() >= 0) startWritebackPosix(file.handle());
}

class PerFileSync : public CopySync {
public:
    void partWritten(QFile& file) override { startWriteback(file); }
    DiskError fileWritten(QFile& file) override { return flushed(file); }
    DiskError flushNow(QFile& file) override { return flushed(file); }
    DiskError allWritten(const QString&) override { return {}; }
    // Makes the copier write and place files in two steps, with extra threads for the flushes.
    bool flushesEachFile() const override { return true; }
};

class BatchedSync : public CopySync {
public:
    void partWritten(QFile& file) override { startWriteback(file); }
    DiskError fileWritten(QFile& file) override {
        // The flush at the end then finds this file on its way already.
        partWritten(file);
        // Success here means only that write-back was asked for; the wait and its errors come in
        // allWritten.
        return {};
    }
    DiskError flushNow(QFile& file) override { return flushed(file); }
    DiskError allWritten(const QString& folder) override {
        if constexpr (kWindowsBuild) {
            return {};
        } else {
            const int error = syncFileSystemPosix(QFile::encodeName(folder).constData());
            return {long(error), isDiskFullPosix(error)};
        }
    }
};

// Each default DiskError has code 0, so the copy goes on as if flushed.
class NoSync : public CopySync {
public:
    void partWritten(QFile&) override {}
    DiskError fileWritten(QFile&) override { return {}; }
    DiskError flushNow(QFile&) override { return {}; }
    DiskError allWritten(const QString&) override { return {}; }
};

}  // namespace

std::shared_ptr<CopySync> CopySync::system() {
    if constexpr (kWindowsBuild)
        return perFile();
    else
        return batched();
}

std::shared_ptr<CopySync> CopySync::perFile() {
    static const std::shared_ptr<CopySync> sync = std::make_shared<PerFileSync>();
    return sync;
}

std::shared_ptr<CopySync> CopySync::batched() {
    if constexpr (kWindowsBuild) {
        return perFile();
    } else {
        // Built on the first call; C++ guards this against threads that race.
        static const std::shared_ptr<CopySync> sync = std::make_shared<BatchedSync>();
        return sync;
    }
}

std::shared_ptr<CopySync> CopySync::none() {
    static const std::shared_ptr<CopySync> sync = std::make_shared<NoSync>();
    return sync;
}

}  // namespace quillarene
