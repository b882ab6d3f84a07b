/*
 * Reads a reg query listing line by line into records: a key line opens a record, and the indented
 * value lines after it fill that record until the next key.
 */
#include "game_share/library/reg_dump.h"

#include <QRegularExpression>
#include <optional>

namespace quillarene {

QList<RegRecord> parseRegDump(const QString& text) {
    // reg separates name, type and data by four spaces; the second form takes listings whose
    // fields are separated by single spaces.
    static const QRegularExpression wide(
        QStringLiteral("^\\s+(.+?)\\s{2,}REG_[A-Z_]+\\s{2,}(.*)$"));
    static const QRegularExpression narrow(QStringLiteral("^\\s+(.+?)\\s+REG_[A-Z_]+\\s+(.*)$"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));

    QList<RegRecord> records;
    std::optional<RegRecord> current;
    for (const QString& raw : text.split(lineBreak)) {
        // Cutting trailing blanks also drops values with empty data: both patterns need a blank
        // after the type, and none is left.
        qsizetype end = raw.size();
        while (end > 0 && raw.at(end - 1).isSpace()) --end;
        const QString line = raw.left(end);
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1String("HKEY_"))) {
            if (current) records << *current;
            current = RegRecord{line.trimmed(), {}};
            continue;
        }
        if (!current) continue;
        // Wide goes first because narrow would split a name such as "a REG_SZ b" at its inner type
        // word.
        QRegularExpressionMatch m = wide.match(line);
        if (!m.hasMatch()) m = narrow.match(line);
        if (!m.hasMatch()) continue;
        current->values.insert(m.captured(1), m.captured(2));
    }
    if (current) records << *current;
    return records;
}

}  // namespace quillarene
