#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "core/controller/controller.h"
#include "features/lock/lock_texts.h"
#include "ui/cards/weather_face.h"

namespace quillarene {

class Clock;
class IdleGate;
class Timer;

// The eleven-digit mobile number starting "09" that a customer's typing stands for (any digit
// script, blanks, dashes, a "+98" or "0098" prefix), or nothing when it is not one.
std::optional<QString> normalizeMobile(const QString& text);

// The greeting for a local hour: its text and the icon beside it.
struct Greeting {
    QString text;
    QString icon;
};
Greeting greetingAt(int hour);

// The lock screen's state: the sign-in tab, the typed fields, the SMS code steps with the
// resend countdown, the clock the time blocks show, and the screen's own error. Every action
// is one controller call; the form ignores a second submit while its own request runs. It
// holds the idle gate of the screen and clears the secrets when the gate turns idle.
class LockForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(Tab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY stepChanged)
    Q_PROPERTY(QString sentTo READ sentTo NOTIFY stepChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY countdownChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY runningChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY runningChanged)
    Q_PROPERTY(QString localError READ localError NOTIFY errorChanged)
    // The error line: the screen's own message, else the controller's last error.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    // Changes with the error text, so each new message shakes once.
    Q_PROPERTY(int errorKey READ errorKey NOTIFY errorChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY controllerChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY nowChanged)
    Q_PROPERTY(QString greetingIcon READ greetingIcon NOTIFY nowChanged)
    Q_PROPERTY(bool hasWeather READ hasWeather NOTIFY weatherChanged)
    Q_PROPERTY(quillarene::WeatherFace weather READ weather NOTIFY weatherChanged)
    Q_PROPERTY(bool idle READ idle NOTIFY idleChanged)
public:
    // The sign-in tabs, in the tab bar's order.
    enum Tab { PasswordTab, SmsTab, PhoneTab };
    Q_ENUM(Tab)
    static constexpr int kResendSeconds = 60;
    static constexpr int kCodeLength = 5;

    explicit LockForm(QObject* parent = nullptr);
    ~LockForm() override;

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);

    Tab tab() const { return tab_; }
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& text);
    QString password() const { return password_; }
    void setPassword(const QString& text);
    QString phone() const { return phone_; }
    void setPhone(const QString& text);
    QString code() const { return code_; }
    void setCode(const QString& text);
    bool codeSent() const { return codeSent_; }
    QString sentTo() const;
    int countdown() const { return countdown_; }
    QString resendLabel() const;
    bool sending() const { return sending_; }
    bool submitting() const { return submitting_; }
    QString localError() const { return localError_.value_or(QString()); }
    QString errorText() const;
    int errorKey() const;
    QString hint() const;
    QDateTime now() const { return now_; }
    QString greeting() const { return greetingAt(now_.time().hour()).text; }
    QString greetingIcon() const { return greetingAt(now_.time().hour()).icon; }
    bool hasWeather() const;
    WeatherFace weather() const;
    bool idle() const;

    // The tab bar reports a tap; a tap on the selected tab does nothing.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void sendOtp();
    Q_INVOKABLE void verifyOtp();
    Q_INVOKABLE void submitPassword();
    Q_INVOKABLE void editPhone();

signals:
    void controllerChanged();
    void tabChanged();
    void fieldsChanged();
    void stepChanged();
    void countdownChanged();
    void runningChanged();
    void errorChanged();
    void nowChanged();
    void weatherChanged();
    void idleChanged();
    // The code cells must be emptied (a refused code, an idle kiosk, a finished step).
    void codeCleared();

private:
    void setLocalError(std::optional<QString> text);
    void setCountdown(int seconds);
    void startResendTimer();
    void tickResend();
    void tickClock();
    void clearCode();
    void onIdle();
    void setRunning(bool& flag, bool on);

    QPointer<AgentController> controller_;
    Clock* clock_ = nullptr;
    std::unique_ptr<IdleGate> idleGate_;
    std::unique_ptr<Timer> clockTimer_;
    std::unique_ptr<Timer> resendTimer_;
    Tab tab_ = PasswordTab;
    QString identifier_;
    QString password_;
    QString phone_;
    QString code_;
    bool codeSent_ = false;
    int countdown_ = 0;
    bool sending_ = false;
    bool submitting_ = false;
    std::optional<QString> localError_;
    QDateTime now_;
    bool hadWeather_ = false;
};

// The lock screen's fixed texts, as QML reads them (`LockText.title`).
class LockText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle_ CONSTANT)
    // The sign-in tabs' labels, in the tab bar's order.
    Q_PROPERTY(QStringList tabs MEMBER tabs_ CONSTANT)
    Q_PROPERTY(QString identifier MEMBER identifier_ CONSTANT)
    Q_PROPERTY(QString password MEMBER password_ CONSTANT)
    Q_PROPERTY(QString login MEMBER login_ CONSTANT)
    Q_PROPERTY(QString phone MEMBER phone_ CONSTANT)
    Q_PROPERTY(QString send MEMBER send_ CONSTANT)
    Q_PROPERTY(QString verify MEMBER verify_ CONSTANT)
    Q_PROPERTY(QString editPhone MEMBER editPhone_ CONSTANT)
    Q_PROPERTY(QString linkOnline MEMBER linkOnline_ CONSTANT)
    Q_PROPERTY(QString linkOffline MEMBER linkOffline_ CONSTANT)
    Q_PROPERTY(QString otherPc MEMBER otherPc_ CONSTANT)
    Q_PROPERTY(QString ready MEMBER ready_ CONSTANT)
public:
    explicit LockText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString title_ = texts::lockTitle;
    QString subtitle_ = texts::lockSubtitle;
    QStringList tabs_{texts::lockTabPassword, texts::lockTabSms, texts::lockTabPhone};
    QString identifier_ = texts::lockIdentifierLabel;
    QString password_ = texts::lockPasswordLabel;
    QString login_ = texts::lockLoginButton;
    QString phone_ = texts::lockPhoneLabel;
    QString send_ = texts::lockSendButton;
    QString verify_ = texts::lockVerifyButton;
    QString editPhone_ = texts::lockEditPhone;
    QString linkOnline_ = texts::lockLinkOnline;
    QString linkOffline_ = texts::lockLinkOffline;
    QString otherPc_ = texts::lockOtherPc;
    QString ready_ = texts::greetReady;
};

}  // namespace quillarene
