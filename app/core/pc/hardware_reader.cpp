/*
 * Takes the PC's inventory from a JSON cache file or, when that is missing, stale or empty, from a
 * PowerShell script, and turns either into cleaned display values. Both sources pass through
 * fromJson, so toJson has to keep the script's keys and write sizes in bytes. A read tries the
 * cache first, then runs the script, stores a non-empty result with the current time and hands it
 * to the callback. A query that fails ends in an empty inventory rather than an error.
 */
#include "core/pc/hardware_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/atomic_file.h"
#include "base/json_read.h"
#include "base/ordered_json.h"
#include "game_share/library/powershell.h"

namespace quillarene {
namespace {

// Memory is counted in binary units and disks in decimal ones. toJson multiplies by the constant
// fromJson divided by, so the two must change together.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr double kGB = 1000.0 * 1000.0 * 1000.0;

// Gives text for a value of an unexpected type too: whole numbers print without a fraction, other
// numbers in the shortest form that reads back the same, lists and objects as compact JSON, and
// null or undefined as empty text.
QString valueText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            if (isJsonInteger(value)) return QString::number(value.toVariant().toLongLong());
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
        case QJsonValue::Object:
            return QString::fromUtf8(compactJsonText(value));
        default:
            return QString();
    }
}

std::optional<QString> nonEmpty(QString text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// PowerShell writes a list of one as that one value; null as no list at all.
QJsonArray asList(const QJsonValue& value) {
    if (value.isArray()) return value.toArray();
    if (value.isNull() || value.isUndefined()) return {};
    return QJsonArray{value};
}

// Zero, negative and non-numeric values count as unknown. A number too large for int is capped
// instead of wrapping, so 3000000000 gives 2147483647.
std::optional<int> positiveInt(const QJsonValue& value) {
    if (!value.isDouble() || !(value.toDouble() > 0)) return std::nullopt;
    const qint64 n = jsonToInt64(value);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(n);
}

void appendNumber(QByteArray& out, double value, bool asDouble) {
    // Fixed notation has no exponent, so the largest double takes 309 digits before the point; the
    // buffer has room for that.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // JSON has no infinity or NaN, which to_chars would write as words and so make the whole text
    // unreadable.
    if (ec != std::errc() || !std::isfinite(value)) {
        out += "null";
        return;
    }
    out.append(buffer, end - buffer);
    // to_chars writes a whole number without a point. With asDouble set, 2000000000 becomes
    // 2000000000.0 and keeps its floating-point form.
    if (asDouble && std::find(buffer, end, '.') == end) out += ".0";
}

// An absent value is written as null, which fromJson reads back as absent.
void appendOptional(QByteArray& out, const std::optional<QString>& text) {
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

void appendOptional(QByteArray& out, const std::optional<int>& n) {
    if (n)
        out += QByteArray::number(*n);
    else
        out += "null";
}

}  // namespace

QString HardwareInfo::clean(const QJsonValue& value, int maxLength) {
    static const QRegularExpression marks(QStringLiteral("\\(R\\)|\\(TM\\)|\\(tm\\)|\\(r\\)"));
    // With Unicode properties \s also matches spaces beyond ASCII, such as the no-break space.
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = valueText(value);
    // The marks go first: taking one out of "A (R) B" leaves two spaces, which the next step joins
    // into one.
    text.remove(marks);
    text.replace(spaces, QStringLiteral(" "));
    text = text.trimmed();
    // Cutting after the trim keeps leading spaces from using up the length. A negative maxLength
    // means no cut.
    if (maxLength >= 0 && text.size() > maxLength) text.truncate(maxLength);
    return text;
}

// Reads each key on its own, so a missing one leaves its field empty without spoiling the rest. A
// value that is not an object gives the empty inventory.
HardwareInfo HardwareInfo::fromJson(const QJsonValue& value) {
    HardwareInfo info;
    if (!value.isObject()) return info;
    const QJsonObject o = value.toObject();

    info.cpu = nonEmpty(clean(o.value(QLatin1String("cpu"))));

    // Matched anywhere in the name and in either case, so "Microsoft Basic Display Adapter" is
    // left out.
    static const QRegularExpression notReal(
        QStringLiteral("basic|remote|virtual|mirror|meta|parsec|displaylink"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QJsonValue& gpu : asList(o.value(QLatin1String("gpus")))) {
        // The script gives objects with the name under n, while toJson writes bare names; both
        // forms have to be accepted for the cache to work.
        const QString name = clean(gpu.isObject() ? gpu.toObject().value(QLatin1String("n")) : gpu);
        // Two identical cards share one name and so appear once.
        if (name.isEmpty() || name.contains(notReal) || info.gpus.contains(name)) continue;
        info.gpus << name;
    }

    const QJsonValue ram = o.value(QLatin1String("ramBytes"));
    // 17179869184 bytes give 16.
    if (ram.isDouble() && ram.toDouble() > 0) info.ramGb = ram.toDouble() / kGiB;

    for (const QJsonValue& disk : asList(o.value(QLatin1String("disks")))) {
        if (!disk.isObject()) continue;
        const QJsonObject d = disk.toObject();
        HardwareDisk entry;
        entry.name = clean(d.value(QLatin1String("n")), 40);
        const QJsonValue size = d.value(QLatin1String("size"));
        // 500107862016 bytes give about 500.1. A size that is missing or not a number becomes 0,
        // and the check below then drops the disk.
        entry.sizeGb = size.isDouble() ? size.toDouble() / kGB : 0;
        if (!entry.name.isEmpty() && entry.sizeGb > 1) info.disks << entry;
    }

    QString os = clean(o.value(QLatin1String("os")));
    const qsizetype microsoft = os.indexOf(QLatin1String("Microsoft "));
    // The 10 characters include the space, so "Microsoft Windows 11 Pro" becomes "Windows 11 Pro".
    if (microsoft >= 0) os.remove(microsoft, 10);
    info.os = nonEmpty(os);

    info.cores = positiveInt(o.value(QLatin1String("cores")));
    info.threads = positiveInt(o.value(QLatin1String("threads")));
    info.mhz = positiveInt(o.value(QLatin1String("mhz")));
    info.board = nonEmpty(clean(o.value(QLatin1String("board"))));
    return info;
}

QByteArray HardwareInfo::toJson() const {
    QByteArray out = "{\"cpu\":";
    appendOptional(out, cpu);
    out += ",\"cores\":";
    appendOptional(out, cores);
    out += ",\"threads\":";
    appendOptional(out, threads);
    out += ",\"mhz\":";
    appendOptional(out, mhz);
    out += ",\"gpus\":[";
    for (qsizetype i = 0; i < gpus.size(); ++i) {
        if (i) out += ',';
        appendJsonString(out, gpus[i]);
    }
    out += "],\"ramBytes\":";
    // The field holds a fraction of GiB, so the product is rounded back to whole bytes.
    if (ramGb)
        out += QByteArray::number(static_cast<qint64>(std::llround(*ramGb * kGiB)));
    else
        out += "null";
    out += ",\"os\":";
    appendOptional(out, os);
    out += ",\"board\":";
    appendOptional(out, board);
    out += ",\"disks\":[";
    for (qsizetype i = 0; i < disks.size(); ++i) {
        if (i) out += ',';
        out += "{\"n\":";
        appendJsonString(out, disks[i].name);
        out += ",\"size\":";
        appendNumber(out, disks[i].sizeGb * kGB, true);
        out += '}';
    }
    out += "]}";
    return out;
}

// SilentlyContinue lets the script go on when one query fails, leaving that value null while the
// others are still reported. A board that cannot be read still yields a single space, which clean
// trims to nothing. The keys here are the ones fromJson looks up, so a rename has to be made in
// fromJson and toJson as well.
QString hardwareScript() {
    return QString(kPsUtf8Output) +
           QStringLiteral(
               "$ErrorActionPreference = 'SilentlyContinue'\n"
               "$cpu = Get-CimInstance Win32_Processor | Select-Object -First 1\n"
               "$gpus = @(Get-CimInstance Win32_VideoController | ForEach-Object { @{ n = $_.Name "
               "} })\n"
               "$ram = (Get-CimInstance Win32_PhysicalMemory | Measure-Object -Property Capacity "
               "-Sum).Sum\n"
               "$os = (Get-CimInstance Win32_OperatingSystem | Select-Object -First 1).Caption\n"
               "$board = Get-CimInstance Win32_BaseBoard | Select-Object -First 1\n"
               "$disks = @(Get-CimInstance Win32_DiskDrive | ForEach-Object { @{ n = $_.Model; "
               "size = "
               "$_.Size } })\n"
               "@{ cpu = $cpu.Name; cores = $cpu.NumberOfCores; threads = "
               "$cpu.NumberOfLogicalProcessors; mhz = $cpu.MaxClockSpeed; gpus = $gpus; ramBytes = "
               "$ram; os = $os; board = \"$($board.Manufacturer) $($board.Product)\"; disks = "
               "$disks } "
               "| ConvertTo-Json -Compress -Depth 4\n");
}

HardwareReader::HardwareReader(QString cacheFile, Clock& clock, ProcessRunner& runner,
                               QObject* parent)
    : QObject(parent), cacheFile_(std::move(cacheFile)), clock_(clock), runner_(runner) {}

// An unreadable file, broken JSON, a missing stamp or an empty inventory all count as no cache and
// lead to a fresh query.
std::optional<HardwareInfo> HardwareReader::fromCache() const {
    QFile file(cacheFile_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue at = o.value(QLatin1String("at"));
    if (!at.isDouble()) return std::nullopt;
    // A stamp from the future (the clock was set back) proves nothing about the age.
    const qint64 age = clock_.now().toMSecsSinceEpoch() - jsonToInt64(at);
    // An age of exactly seven days, 604800000 ms, already counts as expired.
    if (age < 0 || age >= kCacheMaxAgeMs) return std::nullopt;
    HardwareInfo info = HardwareInfo::fromJson(o.value(QLatin1String("hw")));
    if (info.isEmpty()) return std::nullopt;
    return info;
}

void HardwareReader::store(const HardwareInfo& info) const {
    QDir().mkpath(QFileInfo(cacheFile_).absolutePath());
    // The text is joined by hand because passing it through a QJsonObject would undo the key order
    // and number forms of toJson.
    QByteArray text = "{\"at\":" + QByteArray::number(clock_.now().toMSecsSinceEpoch()) +
                      ",\"hw\":" + info.toJson() + "}";
    writeFileAtomically(cacheFile_, text);  // a failed write only costs a query next run
}

void HardwareReader::read(Done done) {
    if (std::optional<HardwareInfo> cached = fromCache()) {
        // Queued, so that done does not run before read returns even on a cache hit. The call is
        // dropped if this object is destroyed first.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), info = std::move(*cached)] { done(info); },
            Qt::QueuedConnection);
        return;
    }
    runner_.run(QStringLiteral("powershell"), psArguments(hardwareScript()), kQueryTimeoutMs, this,
                [this, done = std::move(done)](const ProcessResult& r) {
                    if (!r.started || r.timedOut) return done(HardwareInfo{});
                    const QByteArray out = r.output.trimmed();
                    if (out.isEmpty()) return done(HardwareInfo{});
                    QJsonParseError error;
                    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
                    // The output has to be one JSON object as a whole; stray text around it makes
                    // the query count as failed.
                    if (error.error != QJsonParseError::NoError || !doc.isObject())
                        return done(HardwareInfo{});
                    const HardwareInfo info = HardwareInfo::fromJson(doc.object());
                    // Storing it would gain nothing, since fromCache turns an empty inventory
                    // down.
                    if (info.isEmpty()) return done(info);
                    store(info);
                    done(info);
                });
}

}  // namespace quillarene
