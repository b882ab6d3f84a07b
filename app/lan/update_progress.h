#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// The agent's own update as the outside updater reports it in "update-progress.json".
struct UpdateProgress {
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

    bool operator==(const UpdateProgress&) const = default;
};

}  // namespace quillarene
