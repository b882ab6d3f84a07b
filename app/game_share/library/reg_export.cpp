/*
 * Exports a registry key to a temporary file, reads it back and gives records of the same shape as
 * parseRegDump. tree names the file and hands the command to run_, whose result leads on to
 * recordsOf. A failure at any of these steps ends in Outcome::unavailable with no records.
 */
#include "game_share/library/reg_export.h"

#include <QUuid>

#include "base/process_runner.h"
#include "game_share/library/reg_export_text.h"

namespace quillarene {

RegExport::RegExport(PcFiles files, RunReg run) : files_(std::move(files)), run_(std::move(run)) {}

std::optional<QList<RegRecord>> RegExport::recordsOf(const QByteArray& bytes) {
    const auto text = regexport::fileText(std::string_view(bytes.constData(), bytes.size()));
    if (!text) return std::nullopt;
    QList<RegRecord> records;
    for (const regexport::Key& key : regexport::parse(*text)) {
        RegRecord record{QString::fromStdU16String(key.path), {}};
        for (const auto& [name, data] : key.values) {
            // As the listing's reader takes them: data without trailing blanks, and no value
            // whose data is empty.
            QString value = QString::fromStdU16String(data);
            qsizetype end = value.size();
            while (end > 0 && value.at(end - 1).isSpace()) --end;
            value.truncate(end);
            if (value.isEmpty()) continue;
            record.values.insert(QString::fromStdU16String(name), value);
        }
        records << record;
    }
    return records;
}

void RegExport::tree(const QString& key, Done done) const {
    const std::optional<QString> temp = files_.env(QStringLiteral("TEMP"))
                                            ? files_.env(QStringLiteral("TEMP"))
                                            : files_.env(QStringLiteral("TMP"));
    // Here done runs before tree returns, and no command is run.
    if (!temp || temp->isEmpty()) return done(Outcome::unavailable, {});
    const QString file = PcFiles::join(
        *temp, QStringLiteral("quillarene-reg-") +
                   QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".reg"));
    // The callback holds its own copy of files_ and not this, so it does not need the RegExport to
    // outlive the command. /y keeps reg from asking before it overwrites.
    run_({QStringLiteral("export"), key, file, QStringLiteral("/y")},
         [files = files_, file, done = std::move(done)](const ProcessResult& r) {
             if (!r.started || r.timedOut || r.exitCode != 0) {
                 // A failed or timed-out export may have left a partial file.
                 files.removeAll(file);
                 return done(Outcome::unavailable, {});
             }
             const std::optional<QByteArray> bytes = files.readAll(file);
             // Removed before the bytes are parsed, so an export that cannot be read is not left
             // behind either.
             files.removeAll(file);
             const auto records = bytes ? recordsOf(*bytes) : std::nullopt;
             if (!records) return done(Outcome::unavailable, {});
             done(Outcome::read, *records);
         });
}

std::optional<QString> firstRecordValue(const QList<RegRecord>& records, const QString& name) {
    // Only the first record counts: in tree's order that is the key itself, so a subkey's value of
    // the same name is not taken.
    if (records.isEmpty()) return std::nullopt;
    // A walk instead of a lookup, because QMap compares names with case while registry value names
    // ignore it.
    for (auto it = records.first().values.cbegin(); it != records.first().values.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString value = it.value().trimmed();
        if (value.isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace quillarene
