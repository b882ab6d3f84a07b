#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace quillarene::test {

// The shape of a generated game folder: one big file plus many small ones in nested folders.
struct GameFixtureShape {
    qint64 bigFileBytes = 1536ll << 20;
    int smallFiles = 20000;
    qint64 smallMaxBytes = 64 << 10;  // small sizes spread evenly over 1 .. this
    int emptyFiles = 5;               // how many of the small files are empty
    quint64 seed = 1;
};

struct FixtureFile {
    QString path;  // relative, "/" separators
    qint64 size = 0;
};

// Writes the folder (created when missing) and gives its files, the big one first; nothing,
// with error set, when a write fails. Content is pseudo-random and differs between blocks.
std::optional<QList<FixtureFile>> writeGameFixture(const QString& dir,
                                                   const GameFixtureShape& shape = {},
                                                   QString* error = nullptr);

qint64 totalBytes(const QList<FixtureFile>& files);

// Relative path ("/" separators) -> SHA-256 of every regular file under dir, links not
// followed. Hashes on several threads.
std::map<QString, QByteArray> folderChecksums(const QString& dir);

}  // namespace quillarene::test
