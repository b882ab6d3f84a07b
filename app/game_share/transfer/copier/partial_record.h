#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "lan/game_transfer.h"

namespace quillarene {

// Which version of a source file a partial download holds the head of: the size and time the
// manifest gave for it. A partial is resumed only under a record equal to today's manifest
// entry, so a newer version on the source is never appended to an older one's first bytes.
struct PartialRecord {
    qint64 size = 0;
    qint64 mtime = 0;  // ms since the epoch; 0 when the manifest has none

    static PartialRecord of(const TransferFile& file) { return {file.size, file.mtime}; }
    // The side file next to a partial.
    static QString pathFor(const QString& partPath) { return partPath + QStringLiteral(".src"); }

    // Nothing for anything but an object with two whole non-negative numbers.
    static std::optional<PartialRecord> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The record in the file at path; nothing when it is missing, unreadable or bad.
    static std::optional<PartialRecord> read(const QString& path);
    // Writes the record through a temporary file that then replaces the old one in one step;
    // returns the error text, empty on success. diskFull, when given, tells whether the
    // system said the disk is full.
    QString write(const QString& path, bool* diskFull = nullptr) const;

    // True when the record beside the partial at partPath says it began from this entry.
    static bool holds(const QString& partPath, const TransferFile& file) {
        return read(pathFor(partPath)) == of(file);
    }

    bool operator==(const PartialRecord&) const = default;
};

}  // namespace quillarene
