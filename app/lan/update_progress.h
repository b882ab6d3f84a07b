#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// The agent's own update as the outside updater reports it in "update-progress.json".
struct UpdateProgress {
    Q_GADGET
    Q_PROPERTY(QString stage MEMBER stage)
    Q_PROPERTY(int pct MEMBER pct)
    Q_PROPERTY(QString version READ versionText)
    Q_PROPERTY(bool downloading READ isDownloading)
    Q_PROPERTY(bool terminal READ isTerminal)
    Q_PROPERTY(QString statusText READ statusText)
public:
    QString stage;  // queued, checking, downloading, verifying, installing, done, uptodate,
                    // deferred, failed
    int pct = 0;    // 0..100
    std::optional<QString> version;  // d.d.d with 1-3 digits each
    std::optional<QString> msg;      // trimmed, at most 40 code units; a reason code on failure

    // Nothing when the content is not an object or its stage is not one of the stages.
    static std::optional<UpdateProgress> fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool isTerminal() const;
    bool isDownloading() const { return stage == QLatin1String("downloading"); }
    QString statusText() const;
    QString versionText() const { return version.value_or(QString()); }

    bool operator==(const UpdateProgress&) const = default;
};

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::UpdateProgress)
