#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "core/controller/controller.h"
#include "features/session/chip_texts.h"

namespace quillarene {

// What the session chip shows at one moment of a session.
struct ChipView {
    QString status = QStringLiteral("normal");  // "normal", "warning" or "critical"
    bool countingUp = true;                     // no time limit: the played time counts up
    qint64 shownSeconds = 0;
    QString info;         // the customer, the credit, or the guest's play-time line
    bool canEnd = false;  // an account session: the hub sent a balance

    static ChipView of(std::optional<qint64> remaining, qint64 played,
                       std::optional<qint64> balance, const QString& customer);
    bool operator==(const ChipView&) const = default;
};

// The session chip's state over the controller: the shown time and its status, the info line,
// and the end-of-session question.
class SessionChipForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool countingUp READ countingUp NOTIFY changed)
    Q_PROPERTY(double shownSeconds READ shownSeconds NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(bool canEnd READ canEnd NOTIFY changed)
    Q_PROPERTY(QString markIcon READ markIcon NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
public:
    explicit SessionChipForm(QObject* parent = nullptr);

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);

    const ChipView& view() const { return view_; }
    QString status() const { return view_.status; }
    bool countingUp() const { return view_.countingUp; }
    double shownSeconds() const { return double(view_.shownSeconds); }
    QString timeText() const;
    // The info line as drawn: a right-to-left mark first, so a Latin name that opens it does
    // not turn the line's direction.
    QString info() const;
    bool canEnd() const { return view_.canEnd; }
    QString markIcon() const;
    bool confirming() const { return confirming_; }

    // The power button: asks before ending an account session.
    Q_INVOKABLE void askEnd();
    // "بله" ends the session through the hub; either answer brings the row back.
    Q_INVOKABLE void answerEnd(bool yes);
    Q_INVOKABLE void goHome();

signals:
    void controllerChanged();
    void changed();
    void confirmingChanged();

private:
    void refresh();
    void setConfirming(bool on);

    QPointer<AgentController> controller_;
    ChipView view_;
    bool confirming_ = false;
};

// The session chip's fixed texts, as QML reads them (`ChipText.endQuestion`).
class ChipText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString endQuestion MEMBER endQuestion_ CONSTANT)
    Q_PROPERTY(QString yes MEMBER yes_ CONSTANT)
    Q_PROPERTY(QString no MEMBER no_ CONSTANT)
    Q_PROPERTY(QString homeTip MEMBER homeTip_ CONSTANT)
    Q_PROPERTY(QString endTip MEMBER endTip_ CONSTANT)
public:
    explicit ChipText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString endQuestion_ = texts::chipEndQuestion;
    QString yes_ = texts::chipYes;
    QString no_ = texts::chipNo;
    QString homeTip_ = texts::chipHomeTip;
    QString endTip_ = texts::chipEndTip;
};

}  // namespace quillarene
