#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

namespace quillarene {

// What a failed write told: the system's own error code (errno, or the Windows error), and
// whether it says the disk is full. A default one is no failure.
struct DiskError {
    long code = 0;
    bool full = false;

    bool failed() const { return code != 0; }
};

// Writes all bytes into an open, unbuffered file through the system's own call, so that the
// reason of a failure is the system's and not Qt's error class.
DiskError writeAll(QFile& file, const char* data, qint64 size);

// The copy's reason word for a failed write: "no-space" when the disk is full.
inline QString diskFailure(const DiskError& error) {
    return error.full ? QStringLiteral("no-space") : QStringLiteral("write-error");
}

}  // namespace quillarene
