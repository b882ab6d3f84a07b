#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "lan/game_transfer.h"
#include "lan/update_progress.h"

namespace quillarene {

// "1.5 KB": binary units up to TB, one decimal below 100 of a unit above bytes, Latin digits.
QString formatBytes(qint64 bytes);
// "۳ ساعت و ۵ دقیقه", "۹۰ دقیقه" or "۱ ثانیه" (whole seconds held within 1..59).
QString formatEta(qint64 ms);

// What the update card shows for an updater report: the tone (a palette slot name), the
// header icon, the bar and the status line.
class UpdateCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant progress READ progressValue WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool showsPercent READ showsPercent NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    // A running bar while the stage has no measure of its own.
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    Q_PROPERTY(double barValue READ barValue NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
public:
    explicit UpdateCardModel(QObject* parent = nullptr) : QObject(parent) {}

    QVariant progressValue() const;
    void setProgress(const QVariant& value);
    const UpdateProgress& progress() const { return progress_; }

    QString tone() const;
    QString icon() const;
    bool showsPercent() const { return progress_.isDownloading(); }
    QString percentText() const;
    bool indeterminate() const;
    double barValue() const;
    QString statusText() const { return progress_.statusText(); }

signals:
    void changed();

private:
    UpdateProgress progress_;
};

// What the transfer card shows for a copy: tone, the strip's phase and progress, the percent
// in the destination node and the status line with the key its cross-fade goes by.
class TransferCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant progress READ progressValue WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QString gameName READ gameName WRITE setGameName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    // A FlowLane phase.
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    // The copied fraction for the strip; 0 when the total is not known.
    Q_PROPERTY(double fraction READ fractionOrZero NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    // "copying" while copying, so the running counts change in place; else the line itself.
    Q_PROPERTY(QString fadeKey READ fadeKey NOTIFY changed)
    Q_PROPERTY(bool final READ isFinal NOTIFY changed)
public:
    explicit TransferCardModel(QObject* parent = nullptr) : QObject(parent) {}

    QVariant progressValue() const;
    void setProgress(const QVariant& value);
    const CopyProgress& progress() const { return progress_; }
    QString gameName() const { return gameName_; }
    void setGameName(const QString& name);

    QString title() const;
    QString tone() const;
    int phase() const;
    double fractionOrZero() const { return progress_.fraction().value_or(0); }
    QString percentText() const;
    // Whole seconds left while copying at a known speed.
    std::optional<qint64> remainingSeconds() const;
    QString statusLine() const;
    QString fadeKey() const;
    bool isFinal() const { return progress_.isFinal(); }

    Q_INVOKABLE QString bytes(qint64 n) const { return formatBytes(n); }
    Q_INVOKABLE QString eta(qint64 ms) const { return formatEta(ms); }

signals:
    void changed();

private:
    bool copying() const { return progress_.stage == QLatin1String("copying"); }

    CopyProgress progress_;
    QString gameName_;
};

// The cards' fixed texts, as QML reads them (`CardText.updateTitle`).
class CardText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString updateTitle READ updateTitle CONSTANT)
public:
    explicit CardText(QObject* parent = nullptr) : QObject(parent) {}
    QString updateTitle() const;
};

}  // namespace quillarene
