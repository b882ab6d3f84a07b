#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>

#include "core/controller/controller.h"
#include "features/topup/topup_texts.h"
#include "lan/topup.h"

namespace quillarene {

// What the top-up dialog shows in its body.
enum class TopupView { form, card, qr, waiting, done, failed };
QString topupViewName(TopupView view);
// The view for the controller's top-up (none gives the form). A waiting stage whose details
// are missing falls back to the plain waiting view.
TopupView topupViewOf(const std::optional<TopupStatus>& status);

// The amount a submit asks for: the typed text (0 when it does not parse) or, when none is
// typed, the preset.
qint64 topupAmountOf(const QString& custom, qint64 preset);
// The range message when the amount may not be requested, else nothing.
std::optional<QString> topupAmountError(qint64 amount);
// "1234 5678 9012 3456" in Persian digits.
QString cardGroups(const QString& digits);
// "به نام holder · بانک bank", leaving out the empty ones (empty when both are).
QString cardOwnerLine(const CardInfo& card);

// The top-up dialog's state: the form's choices and the view of the controller's top-up.
// The request itself lives in the controller, so the dialog can close and open again on it.
class TopupForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // The form.
    Q_PROPERTY(QString method READ method WRITE setMethod NOTIFY formChanged)
    Q_PROPERTY(int selectedPreset READ selectedPreset NOTIFY formChanged)
    // The amount of the chip shown selected, 0 while a custom amount is typed.
    Q_PROPERTY(int activeChip READ activeChip NOTIFY formChanged)
    Q_PROPERTY(int maxDigits READ maxDigits CONSTANT)
    Q_PROPERTY(QString customAmount READ customAmount WRITE setCustomAmount NOTIFY formChanged)
    Q_PROPERTY(QString error READ error NOTIFY formChanged)
    // Counts the messages shown, so each new one shakes once.
    Q_PROPERTY(int errorCount READ errorCount NOTIFY formChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY formChanged)
    Q_PROPERTY(QString submitIcon READ submitIcon NOTIFY formChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY formChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    // One map per payment method: key, icon, title, subtitle.
    Q_PROPERTY(QVariantList methods READ methods CONSTANT)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY balanceChanged)
    // The status views.
    Q_PROPERTY(QString view READ view NOTIFY statusChanged)
    Q_PROPERTY(QString stage READ stage NOTIFY statusChanged)
    Q_PROPERTY(QString label READ label NOTIFY statusChanged)
    Q_PROPERTY(QString amountText READ amountText NOTIFY statusChanged)
    Q_PROPERTY(bool cancellable READ cancellable NOTIFY statusChanged)
    Q_PROPERTY(QString payUrl READ payUrl NOTIFY statusChanged)
    Q_PROPERTY(QString payLine READ payLine NOTIFY statusChanged)
    Q_PROPERTY(QString exactText READ exactText NOTIFY statusChanged)
    Q_PROPERTY(QString cardText READ cardText NOTIFY statusChanged)
    Q_PROPERTY(QString ownerLine READ ownerLine NOTIFY statusChanged)
public:
    static constexpr int kMaxDigits = 8;

    explicit TopupForm(QObject* parent = nullptr);

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);

    QString method() const { return method_; }
    void setMethod(const QString& method);
    int selectedPreset() const { return preset_; }
    int activeChip() const { return custom_.isEmpty() ? preset_ : 0; }
    int maxDigits() const { return kMaxDigits; }
    QString customAmount() const { return custom_; }
    // Keeps only Latin digits, at most kMaxDigits; any change clears the error.
    void setCustomAmount(const QString& text);
    QString error() const { return error_.value_or(QString()); }
    int errorCount() const { return errorCount_; }
    QString submitLabel() const;
    QString submitIcon() const;
    QString explanation() const;
    QVariantList presets() const;
    QVariantList methods() const;
    QString balanceText() const;

    QString view() const { return topupViewName(topupViewOf(status())); }
    QString stage() const;
    // The status's label as shown, marked as a right-to-left line.
    QString label() const;
    QString amountText() const;
    bool cancellable() const;
    QString payUrl() const;
    QString payLine() const;
    QString exactText() const;
    QString cardText() const;
    QString ownerLine() const;

    Q_INVOKABLE void choosePreset(int amount);
    // Checks the amount and asks the controller; only the form submits, so a second submit
    // while the request runs finds the status view and does nothing.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    // Forgets the finished top-up and brings the form back with its choices.
    Q_INVOKABLE void retry();
    // Forgets the finished top-up and asks the dialog to close.
    Q_INVOKABLE void finish();
    // Plain Latin digits on the system clipboard.
    Q_INVOKABLE void copyAmount() const;
    Q_INVOKABLE void copyCard() const;

signals:
    void controllerChanged();
    void formChanged();
    void balanceChanged();
    void statusChanged();
    // The dialog should close: the view left home, or the customer is done.
    void closeRequested();

private:
    const std::optional<TopupStatus>& status() const;
    void setError(std::optional<QString> error);
    void followView();

    QPointer<AgentController> controller_;
    QString method_ = QStringLiteral("online");
    int preset_ = 100000;
    QString custom_;
    std::optional<QString> error_;
    int errorCount_ = 0;
};

// The dialog's fixed texts, as QML reads them (`TopupText.title`).
class TopupText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    Q_PROPERTY(QString close MEMBER close_ CONSTANT)
    Q_PROPERTY(QString amountLabel MEMBER amountLabel_ CONSTANT)
    Q_PROPERTY(QString amountHint MEMBER amountHint_ CONSTANT)
    Q_PROPERTY(QString qrHint MEMBER qrHint_ CONSTANT)
    Q_PROPERTY(QString cancelPayment MEMBER cancelPayment_ CONSTANT)
    Q_PROPERTY(QString cancelRequest MEMBER cancelRequest_ CONSTANT)
    Q_PROPERTY(QString done MEMBER done_ CONSTANT)
    Q_PROPERTY(QString backToGame MEMBER backToGame_ CONSTANT)
    Q_PROPERTY(QString failed MEMBER failed_ CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry_ CONSTANT)
    Q_PROPERTY(QString cardHead MEMBER cardHead_ CONSTANT)
    Q_PROPERTY(QString copyAmount MEMBER copyAmount_ CONSTANT)
    Q_PROPERTY(QString copyCard MEMBER copyCard_ CONSTANT)
    Q_PROPERTY(QString cardNotice MEMBER cardNotice_ CONSTANT)
    Q_PROPERTY(QString waitingTransfer MEMBER waitingTransfer_ CONSTANT)
public:
    explicit TopupText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString title_ = texts::topupTitle;
    QString close_ = texts::topupClose;
    QString amountLabel_ = texts::topupAmountLabel;
    QString amountHint_ = texts::topupAmountHint;
    QString qrHint_ = texts::topupQrHint;
    QString cancelPayment_ = texts::topupCancelPayment;
    QString cancelRequest_ = texts::topupCancelRequest;
    QString done_ = texts::topupDone;
    QString backToGame_ = texts::topupBackToGame;
    QString failed_ = texts::topupFailed;
    QString retry_ = texts::topupRetry;
    QString cardHead_ = texts::topupCardHead;
    QString copyAmount_ = texts::topupCopyAmount;
    QString copyCard_ = texts::topupCopyCard;
    QString cardNotice_ = texts::topupCardNotice;
    QString waitingTransfer_ = texts::topupWaitingTransfer;
};

}  // namespace quillarene
