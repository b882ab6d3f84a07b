#pragma once

#include <QFileDevice>
#include <QList>
#include <QString>
#include <optional>

#include "game_share/transfer/copier/whole_file_writer.h"
#include "lan/game_transfer.h"

class QFile;

namespace quillarene {

// Bytes free for this user on the drive of a Windows path ("D:\..."); nothing when the path
// has no drive letter, the drive does not exist or cannot say.
std::optional<qint64> freeBytesAt(const QString& path);

// The bytes a copy must find free before it starts: what is still to fetch plus 2 % of it, at
// least 256 MiB; 0 when nothing is to fetch.
qint64 requiredFreeBytes(qint64 need);

// The reason word for a file that could not be written.
QString fileFailure(const QFileDevice& file);

class CopySync;

// Puts one file in place: a small file fetched whole is written into its partial in one write
// (a partial that already holds the whole file is opened as it is), handed to sync (when given)
// while still open, moved over the old file in one step, its record (if an older run left one)
// removed, its time set. The reason word of a failure, else nothing.
std::optional<QString> writeWholeFile(const WholeFileWriter::File& file, CopySync* sync = nullptr);
// The same in two steps, for a sync that waits for the disk with each file: writePart writes
// the bytes and starts the disk on them; placeFile, a moment later, does the rest.
std::optional<QString> writePart(const WholeFileWriter::File& file, CopySync* sync = nullptr);
std::optional<QString> placeFile(const WholeFileWriter::File& file, CopySync* sync = nullptr);

// True when every file is in the folder with its manifest's size. A game's thousands of small
// files are looked at from a few threads at once.
bool allInPlace(const QList<TransferFile>& files, const QString& localDir);

}  // namespace quillarene
