#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "base/clock.h"
#include "base/process_runner.h"

namespace quillarene {

struct HardwareDisk {
    QString name;       // the disk model, at most 40 code units
    double sizeGb = 0;  // decimal GB (bytes / 10^9)

    bool operator==(const HardwareDisk&) const = default;
};

// The PC's hardware as the dashboard shows it; every text is already cleaned for display.
struct HardwareInfo {
    std::optional<QString> cpu;
    std::optional<int> cores;
    std::optional<int> threads;
    std::optional<int> mhz;
    QStringList gpus;              // real adapters only, each once, in Windows' order
    std::optional<double> ramGb;   // bytes / 2^30, not rounded
    std::optional<QString> os;     // without its first "Microsoft "
    std::optional<QString> board;  // maker and product
    QList<HardwareDisk> disks;     // only disks larger than 1 GB

    // The script's output and the cache hold the same form, so one reader serves both.
    static HardwareInfo fromJson(const QJsonValue& value);
    // Compact JSON text, keys in the script's order and sizes written as doubles (the cache's
    // "hw"); a QJsonObject would sort the keys and fold 2000000000.0 into an integer.
    QByteArray toJson() const;
    // A value as display text: trademark marks dropped, white space runs made one space,
    // trimmed, cut to maxLength UTF-16 code units.
    static QString clean(const QJsonValue& value, int maxLength = 70);
    bool isEmpty() const { return !cpu && gpus.isEmpty() && !ramGb; }

    bool operator==(const HardwareInfo&) const = default;
};

// The inventory script, one statement a line (plain ASCII).
QString hardwareScript();

// Reads the inventory once a week through WMI and keeps it in hardware.json between runs.
class HardwareReader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const HardwareInfo&)>;
    static constexpr qint64 kCacheMaxAgeMs = 7LL * 24 * 60 * 60 * 1000;
    static constexpr int kQueryTimeoutMs = 40'000;

    HardwareReader(QString cacheFile, Clock& clock, ProcessRunner& runner,
                   QObject* parent = nullptr);

    // Never fails: a failed query gives the empty inventory, which is not cached.
    void read(Done done);

    const QString& cacheFile() const { return cacheFile_; }

private:
    std::optional<HardwareInfo> fromCache() const;
    void store(const HardwareInfo& info) const;

    QString cacheFile_;
    Clock& clock_;
    ProcessRunner& runner_;
};

}  // namespace quillarene
