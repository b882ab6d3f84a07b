#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/controller/controller.h"
#include "features/session/chip_texts.h"

namespace quillarene {

// The admin dialog's state: the typed user and password, the controller's answer and the busy
// flag of one check at a time. The dialog tells the form when it opens and closes; the form
// asks to be closed on success and when the screen the dialog was opened over goes away.
class AdminDialogForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY hasRecordChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hasRecordChanged)
public:
    // The pause before the check, so the button's loading state is drawn first.
    static constexpr int kPaintPauseMs = 30;

    explicit AdminDialogForm(QObject* parent = nullptr);

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);
    QString user() const { return user_; }
    void setUser(const QString& user);
    QString password() const { return password_; }
    void setPassword(const QString& password);
    QString error() const { return error_; }
    bool busy() const { return busy_; }
    bool hasRecord() const;
    QString hint() const;

    // A fresh dialog: empty fields, no error, and the view it stands over remembered.
    Q_INVOKABLE void opened();
    // Whatever closed it: an answer still on its way is dropped.
    Q_INVOKABLE void closed();
    // One login attempt; ignored while one runs, whether the button or Enter asked.
    Q_INVOKABLE void submit();

signals:
    void controllerChanged();
    void userChanged();
    void passwordChanged();
    void errorChanged();
    void busyChanged();
    void hasRecordChanged();
    void closeRequested();

private:
    void setBusy(bool busy);
    void setError(const QString& error);
    void check(int attempt);
    void viewMoved();

    QPointer<AgentController> controller_;
    QString user_;
    QString password_;
    QString error_;
    bool busy_ = false;
    bool open_ = false;
    int openView_ = -1;
    // Counts opens, closes and attempts: an answer for an older one is not applied.
    int attempt_ = 0;
};

// The admin dialog's and the admin chip's fixed texts, as QML reads them (`AdminText.title`).
class AdminText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    Q_PROPERTY(QString userLabel MEMBER userLabel_ CONSTANT)
    Q_PROPERTY(QString passwordLabel MEMBER passwordLabel_ CONSTANT)
    Q_PROPERTY(QString submit MEMBER submit_ CONSTANT)
    Q_PROPERTY(QString closeTip MEMBER closeTip_ CONSTANT)
    Q_PROPERTY(QString chipTitle MEMBER chipTitle_ CONSTANT)
    Q_PROPERTY(QString chipReturn MEMBER chipReturn_ CONSTANT)
public:
    explicit AdminText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString title_ = texts::adminTitle;
    QString userLabel_ = texts::adminUserLabel;
    QString passwordLabel_ = texts::adminPasswordLabel;
    QString submit_ = texts::adminSubmit;
    QString closeTip_ = texts::adminCloseTip;
    QString chipTitle_ = texts::adminChipTitle;
    QString chipReturn_ = texts::adminChipReturn;
};

}  // namespace quillarene
