#include "game_share/transfer/copier/partial_record.h"

#include <QFile>
#include <QJsonDocument>

#include "base/atomic_file.h"
#include "base/json_read.h"
#include "game_share/transfer/copier/disk/disk_write.h"

namespace quillarene {
namespace {

// A record is two numbers; anything much longer is not one.
constexpr qint64 kMaxRecordBytes = 4096;

std::optional<qint64> wholeNumber(const QJsonValue& v) {
    if (!isJsonInteger(v)) return std::nullopt;
    const qint64 n = v.toVariant().toLongLong();
    if (n < 0) return std::nullopt;
    return n;
}

}  // namespace

std::optional<PartialRecord> PartialRecord::fromJson(const QJsonObject& json) {
    const std::optional<qint64> size = wholeNumber(json.value(QLatin1String("size")));
    const std::optional<qint64> mtime = wholeNumber(json.value(QLatin1String("mtime")));
    if (!size || !mtime) return std::nullopt;
    return PartialRecord{*size, *mtime};
}

QJsonObject PartialRecord::toJson() const {
    return QJsonObject{{QStringLiteral("size"), size}, {QStringLiteral("mtime"), mtime}};
}

std::optional<PartialRecord> PartialRecord::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = file.read(kMaxRecordBytes + 1);
    if (text.size() > kMaxRecordBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return fromJson(doc.object());
}

QString PartialRecord::write(const QString& path, bool* diskFull) const {
    // Not synced to disk: one record per fetched file, and a record lost to a power cut only
    // costs fetching that file again. A half-written one never shows, thanks to the rename.
    const QString tmpPath = path + QStringLiteral(".qxtmp");
    QFile tmp(tmpPath);
    if (diskFull) *diskFull = false;
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return tmp.errorString();
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    if (const DiskError failure = writeAll(tmp, text.constData(), text.size()); failure.failed()) {
        if (diskFull) *diskFull = failure.full;
        const QString error =
            QStringLiteral("cannot write %1 (system error %2)").arg(tmpPath).arg(failure.code);
        tmp.close();
        QFile::remove(tmpPath);
        return error;
    }
    tmp.close();
    return replaceFile(tmpPath, path);
}

}  // namespace quillarene
