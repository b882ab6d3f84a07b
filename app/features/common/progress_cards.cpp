/*
 * Turns update and copy progress into what the two cards show: texts, tone and icon names, bar
 * values and lane phases. A setter ignores a value that changes nothing shown and otherwise stores
 * it and emits changed; the getters then work their results out from the stored progress. Stages
 * are compared as strings, and one that a getter does not name falls to its last return.
 */
#include "features/common/progress_cards.h"

#include <algorithm>
#include <cmath>

#include "base/digits.h"
#include "features/setup/setup_texts.h"
#include "ui/cards/transfer_flow.h"

namespace quillarene {

namespace {

const QChar kLtrIsolate(0x2066);
const QChar kPopIsolate(0x2069);

// The isolates keep a number, its unit and a slash in left-to-right order inside a right-to-left
// line. They work as a pair, so both must stay.
QString ltr(const QString& text) { return kLtrIsolate + text + kPopIsolate; }

}  // namespace

QString formatBytes(qint64 bytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // Stops at TB, the last entry of kUnits, so larger sizes just get a larger number.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    // One decimal only below 100 and never for plain bytes: 1536 gives 1.5 KB, 102400 gives 100
    // KB, 1023 gives 1023 B.
    const int decimals = unit > 0 && value < 100 ? 1 : 0;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

// Rounds down and shows two units at most: 5,430,000 ms is 1 hour and 90 - 60 = 30 minutes, and
// the last 30 seconds are dropped.
QString formatEta(qint64 ms) {
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = ms / 60'000;
    if (hours >= 1)
        return faDigits(hours) + texts::etaHoursAnd + faDigits(minutes - 60 * hours) +
               texts::etaMinutes;
    if (minutes >= 1) return faDigits(minutes) + texts::etaMinutes;
    // Less than a second still reads as 1, so the text never says 0 seconds.
    return faDigits(std::clamp<qint64>(ms / 1000, 1, 59)) + texts::etaSeconds;
}

QVariant UpdateCardModel::progressValue() const { return QVariant::fromValue(progress_); }

void UpdateCardModel::setProgress(const QVariant& value) {
    // A variant that cannot be converted gives a default UpdateProgress, which resets the card.
    const UpdateProgress next = value.value<UpdateProgress>();
    if (next == progress_) return;
    progress_ = next;
    emit changed();
}

QString UpdateCardModel::tone() const {
    const QString& s = progress_.stage;
    if (s == QLatin1String("failed")) return QStringLiteral("danger");
    if (s == QLatin1String("done") || s == QLatin1String("uptodate"))
        return QStringLiteral("success");
    return QStringLiteral("accent");
}

QString UpdateCardModel::icon() const {
    const QString& s = progress_.stage;
    if (s == QLatin1String("failed")) return QStringLiteral("error_outline");
    if (s == QLatin1String("done") || s == QLatin1String("uptodate"))
        return QStringLiteral("check_circle");
    return QStringLiteral("system_update");
}

QString UpdateCardModel::percentText() const {
    return showsPercent() ? faDigits(progress_.pct) + texts::percentSign : QString();
}

// True for stages that have neither ended nor have a download to measure; barValue is 0 for them.
bool UpdateCardModel::indeterminate() const {
    const QString& s = progress_.stage;
    return s != QLatin1String("done") && s != QLatin1String("uptodate") &&
           s != QLatin1String("failed") && !progress_.isDownloading();
}

double UpdateCardModel::barValue() const {
    const QString& s = progress_.stage;
    if (s == QLatin1String("done") || s == QLatin1String("uptodate")) return 1;
    // The percentage is clamped before it becomes a fraction: 37 gives 0.37 and 150 gives 1.
    if (progress_.isDownloading()) return std::clamp(progress_.pct, 0, 100) / 100.0;
    return 0;
}

QVariant TransferCardModel::progressValue() const { return QVariant::fromValue(progress_); }

void TransferCardModel::setProgress(const QVariant& value) {
    const CopyProgress next = value.value<CopyProgress>();
    // The equality leaves out the speed, which the line shows.
    if (next == progress_ && next.speed == progress_.speed) return;
    progress_ = next;
    emit changed();
}

void TransferCardModel::setGameName(const QString& name) {
    if (name == gameName_) return;
    gameName_ = name;
    // The title is built from the name, so the same signal refreshes it.
    emit changed();
}

QString TransferCardModel::title() const { return texts::transferCardTitle(gameName_); }

QString TransferCardModel::tone() const {
    const QString& s = progress_.stage;
    if (s == QLatin1String("done")) return QStringLiteral("success");
    if (s == QLatin1String("failed")) return QStringLiteral("danger");
    if (s == QLatin1String("cancelled")) return QStringLiteral("textDim");
    if (s == QLatin1String("waiting")) return QStringLiteral("warning");
    return QStringLiteral("accent");
}

int TransferCardModel::phase() const {
    const QString& s = progress_.stage;
    if (s == QLatin1String("done")) return FlowLane::Done;
    if (s == QLatin1String("failed")) return FlowLane::Failed;
    if (s == QLatin1String("cancelled")) return FlowLane::Cancelled;
    // Finishing keeps the lane active like copying; waiting and unknown stages reach the last
    // return.
    if (s == QLatin1String("copying") || s == QLatin1String("finishing")) return FlowLane::Active;
    return FlowLane::Waiting;
}

QString TransferCardModel::percentText() const {
    if (!copying()) return {};
    // Rounded to the nearest whole number, so a fraction of 0.996 already reads 100.
    return faDigits(qint64(std::lround(fractionOrZero() * 100))) + texts::percentSign;
}

std::optional<qint64> TransferCardModel::remainingSeconds() const {
    const CopyProgress& p = progress_;
    // Without a positive speed the division below has no meaning, and with nothing left there is
    // no time to show.
    if (!copying() || p.speed <= 0 || p.bytes >= p.total) return std::nullopt;
    // Rounds up, so a started second counts whole: 1000 bytes left at 300 per second give 1299 /
    // 300 = 4, and 900 left give 3.
    return (p.total - p.bytes + p.speed - 1) / p.speed;
}

QString TransferCardModel::statusLine() const {
    if (!copying()) return progress_.statusText();
    const CopyProgress& p = progress_;
    // Size and speed are isolated separately, so the parts themselves still follow the direction
    // of the line.
    QString line = ltr(formatBytes(p.bytes) + QStringLiteral(" / ") + formatBytes(p.total));
    if (p.speed >= 1)
        line += QStringLiteral(" · ") + ltr(formatBytes(p.speed) + QStringLiteral("/s"));
    // formatEta takes milliseconds, hence the factor. The part is left out when no time can be
    // worked out.
    if (const std::optional<qint64> left = remainingSeconds())
        line += QStringLiteral(" · ") + formatEta(*left * 1000) + texts::etaLeft;
    return line;
}

QString TransferCardModel::fadeKey() const {
    // The key stays the same while a copy's figures change and otherwise follows the text, so new
    // figures alone do not count as a new line.
    return copying() ? QStringLiteral("copying") : statusLine();
}

QString CardText::updateTitle() const { return texts::updateCardTitle; }

}  // namespace quillarene
