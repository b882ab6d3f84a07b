#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/cloud/api.h"

namespace quillarene {

class AgentLink;
class AgentServices;
class Clock;
class Timer;
struct AgentConfig;

// The customer's ways in: one-time code, password, phone approval, and the national-id step
// the cloud may ask for before the hub gets the ticket.
class CustomerLogin : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString phoneLoginCode READ phoneLoginCode NOTIFY phoneLoginChanged)
    Q_PROPERTY(QString phoneLoginUrl READ phoneLoginUrl NOTIFY phoneLoginChanged)
    Q_PROPERTY(QString phoneLoginError READ phoneLoginErrorText NOTIFY phoneLoginChanged)
    Q_PROPERTY(bool nationalIdPending READ nationalIdPending NOTIFY nationalIdChanged)
    Q_PROPERTY(QString nationalIdError READ nationalIdErrorText NOTIFY nationalIdChanged)
public:
    struct Deps {
        Clock& clock;
        // Without one every login answers the no-connection text.
        ApiClient* api = nullptr;
        AgentServices& services;
        const AgentConfig& config;
        std::function<AgentLink*()> link;
        // "<device> · <cafe>", shown on the customer's phone.
        std::function<QString()> deviceLabel;
    };
    explicit CustomerLogin(Deps deps, QObject* parent = nullptr);
    ~CustomerLogin() override;

    // Each road ends with done(true) when the hub took the ticket or the national-id step
    // opened, done(false) with error() set otherwise.
    void requestOtp(const QString& phone, std::function<void(std::optional<QString>)> done);
    void loginWithOtp(const QString& phone, const QString& code, std::function<void(bool)> done);
    void loginWithPassword(const QString& identifier, const QString& password,
                           std::function<void(bool)> done);
    Q_INVOKABLE void startPhoneLogin();
    Q_INVOKABLE void cancelPhoneLogin();
    void submitNationalId(const QString& text, std::function<void(std::optional<QString>)> done);
    Q_INVOKABLE void cancelNationalId();
    // Forgets the customer's tokens (unless kept) and Steam session details.
    void resetSession(bool keepTokens = false);

    // One long step at a time: a login, or the pairing that also holds this flag.
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    const std::optional<QString>& error() const { return lastError_; }
    QString errorText() const { return lastError_.value_or(QString()); }
    // The last login ended on the cloud turning down what was typed (a wrong or expired code, a
    // wrong password), not on a failure to ask it: the same entry would fail again.
    bool refused() const { return refused_; }
    void clearError();
    const std::optional<PhoneLogin>& phoneLogin() const { return phoneLogin_; }
    QString phoneLoginCode() const { return phoneLogin_ ? phoneLogin_->display() : QString(); }
    QString phoneLoginUrl() const { return phoneLogin_ ? phoneLogin_->url : QString(); }
    const std::optional<QString>& phoneLoginError() const { return phoneError_; }
    QString phoneLoginErrorText() const { return phoneError_.value_or(QString()); }
    bool nationalIdPending() const { return nationalIdToken_.has_value(); }
    QString nationalIdErrorText() const { return nationalIdError_.value_or(QString()); }
    CustomerAuth* auth() const { return auth_.get(); }

signals:
    void busyChanged();
    void errorChanged();
    void phoneLoginChanged();
    void nationalIdChanged();

private:
    using TokenStep = std::function<void(QObject*, ApiCallback<TokenPair>)>;
    void loginWith(TokenStep step, std::function<void(bool)> done);
    void completeLogin(const QString& token, const QString& gamenetId,
                       std::function<void(ApiResult<bool>)> done);
    void failLogin(const QString& text, std::function<void(bool)> done);
    void openNationalIdStep(const QString& token);
    void newPhoneCode();
    void pollPhone();
    // Notifies the groups whose shown values moved.
    void publish();

    Deps deps_;
    std::unique_ptr<CustomerAuth> auth_;
    bool busy_ = false;
    std::optional<QString> lastError_;
    bool refused_ = false;
    std::optional<PhoneLogin> phoneLogin_;
    std::optional<QString> phoneError_;
    std::unique_ptr<Timer> pollTimer_;
    bool polling_ = false;
    // Bumped by every start and cancel; answers of an older phone login are dropped.
    int phoneGeneration_ = 0;
    // A code request of the current phone login is on its way.
    bool codeRequested_ = false;
    int renewals_ = 0;
    std::optional<QString> nationalIdToken_;
    std::optional<QString> nationalIdError_;
    std::unique_ptr<Timer> nationalIdTimer_;
    bool otpRequestRunning_ = false;

    bool shownBusy_ = false;
    QString shownError_;
    QString shownPhone_[3];
    bool shownIdPending_ = false;
    QString shownIdError_;
};

}  // namespace quillarene
