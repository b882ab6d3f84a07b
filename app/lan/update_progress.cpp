/*
 * Turns an updater's JSON report into a checked UpdateProgress, and that value back into JSON or
 * into a line of status text. Parsing is strict about the stage alone: a bad stage rejects the
 * whole report, while a bad percentage, version or message just leaves that field at its default.
 * The text and the terminal test both branch on the stage string.
 */
#include "lan/update_progress.h"

#include <QRegularExpression>
#include <cmath>

#include "base/text_match.h"
#include "lan/texts.h"

namespace quillarene {
namespace {

// Gate for fromJson, matched exactly and with case. A stage added here also needs a branch in
// statusText, and one in isTerminal if it ends the update.
const QStringList kStages = {"queued", "checking", "downloading", "verifying", "installing",
                             "done",   "uptodate", "deferred",    "failed"};

}  // namespace

std::optional<UpdateProgress> UpdateProgress::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue stage = o.value("stage");
    if (!stage.isString() || !kStages.contains(stage.toString())) return std::nullopt;
    UpdateProgress p;
    p.stage = stage.toString();
    const QJsonValue pct = o.value("pct");
    // Clamped while still a double, so a huge number cannot overflow the int: 99.6 gives 100, -3
    // gives 0, 1e300 gives 100.
    if (pct.isDouble()) p.pct = int(std::clamp(std::round(pct.toDouble()), 0.0, 100.0));
    static const QRegularExpression kVersion =
        anchoredRegex("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}");
    const QJsonValue version = o.value("version");
    if (version.isString() && fullMatch(kVersion, version.toString()))
        p.version = version.toString();
    const QJsonValue msg = o.value("msg");
    if (msg.isString()) {
        // Trimming comes first so that leading blanks don't use up the 40 units.
        const QString text = msg.toString().trimmed().left(40);
        if (!text.isEmpty()) p.msg = text;
    }
    return p;
}

OrderedJsonObject UpdateProgress::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("stage", stage).add("pct", pct);
    if (version) o.add("version", *version);
    if (msg) o.add("msg", *msg);
    return o;
}

bool UpdateProgress::isTerminal() const {
    return stage == QLatin1String("done") || stage == QLatin1String("uptodate") ||
           stage == QLatin1String("failed");
}

QString UpdateProgress::statusText() const {
    // Carries its own leading space, so it can be appended unconditionally and vanishes when there
    // is no version.
    const QString versionPart =
        version ? QStringLiteral(" ") + texts::kUpdateVersionWord + u' ' + *version : QString();
    if (stage == QLatin1String("queued")) return texts::kUpdateQueued;
    if (stage == QLatin1String("checking")) return texts::kUpdateChecking;
    if (stage == QLatin1String("downloading")) return texts::kUpdateDownloading + versionPart;
    if (stage == QLatin1String("verifying")) return texts::kUpdateVerifying;
    if (stage == QLatin1String("installing"))
        return texts::kUpdateInstalling + versionPart + texts::kUpdateInstallingReopens;
    if (stage == QLatin1String("done")) {
        if (!version) return texts::kUpdateDone;
        return texts::kUpdateDone + QStringLiteral(" · ") + texts::kUpdateVersionWord + u' ' +
               *version;
    }
    if (stage == QLatin1String("uptodate")) return texts::kUpdateUpToDate;
    if (stage == QLatin1String("deferred")) return texts::kUpdateDeferred;
    if (stage == QLatin1String("failed")) {
        // A missing or unlisted reason matches none of the codes and ends in the general failure
        // text.
        const QString m = msg.value_or(QString());
        if (m == QLatin1String("manifest")) return texts::kUpdateFailedManifest;
        if (m == QLatin1String("rejected")) return texts::kUpdateFailedRejected;
        if (m == QLatin1String("install")) return texts::kUpdateFailedInstall;
        if (m == QLatin1String("no-updater")) return texts::kUpdateFailedNoUpdater;
        if (m == QLatin1String("no-access")) return texts::kUpdateFailedNoAccess;
        if (m == QLatin1String("timeout")) return texts::kUpdateFailedTimeout;
        return texts::kUpdateFailed;
    }
    // Reached by a value not built through fromJson, such as a default one, whose stage is empty.
    return stage;
}

}  // namespace quillarene
