#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "core/controller/controller.h"
#include "lan/discovery.h"

namespace quillarene {

// The port a pairing goes to: the port of the first discovered hub at that address, else the
// hub's default port.
int pairingPort(const QList<DiscoveredHub>& hubs, const QString& host);

// The setup screen's state: the hubs found on the LAN, the three fields, the error line and the
// screen's own pairing request. The fields start from the configuration and the first search
// starts when the controller is set.
class SetupForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    // One map per hub, in the order found: address, port, name and the chip's label.
    Q_PROPERTY(QVariantList hubs READ hubList NOTIFY hubsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY searchChanged)
    // The line beside the search icon: searching, nothing found, or empty.
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY searchChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // Changes with each new error text (kept while the error is cleared), so the same text
    // again does not shake the line.
    Q_PROPERTY(int errorKey READ errorKey NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit SetupForm(QObject* parent = nullptr);

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);
    QString host() const { return host_; }
    void setHost(const QString& host);
    QString name() const { return name_; }
    void setName(const QString& name);
    QString code() const { return code_; }
    void setCode(const QString& code);
    const QList<DiscoveredHub>& hubs() const { return hubs_; }
    QVariantList hubList() const;
    bool searching() const { return searching_; }
    bool searched() const { return searched_; }
    QString searchHint() const;
    QString error() const { return error_; }
    int errorKey() const { return errorKey_; }
    bool busy() const { return busy_; }

    // One LAN discovery; ignored while one runs.
    Q_INVOKABLE void search();
    // Checks the fields and pairs; ignored while this form's pairing runs.
    Q_INVOKABLE void pair();
    // A hub chip was pressed.
    Q_INVOKABLE void choose(const QString& address);

signals:
    void controllerChanged();
    void hostChanged();
    void nameChanged();
    void codeChanged();
    void hubsChanged();
    void searchChanged();
    void errorChanged();
    void busyChanged();

private:
    void found(const QList<DiscoveredHub>& hubs);
    void setError(const QString& text);
    void setBusy(bool busy);

    QPointer<AgentController> controller_;
    QString host_;
    QString name_;
    QString code_;
    QList<DiscoveredHub> hubs_;
    bool searching_ = false;
    bool searched_ = false;
    QString error_;
    QString lastError_;
    int errorKey_ = 0;
    bool busy_ = false;
};

// What the setup screen's QML reads as `SetupText`: its fixed texts.
class SetupText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString instruction READ instruction CONSTANT)
    Q_PROPERTY(QString retry READ retry CONSTANT)
    Q_PROPERTY(QString hostLabel READ hostLabel CONSTANT)
    Q_PROPERTY(QString nameLabel READ nameLabel CONSTANT)
    Q_PROPERTY(QString codeLabel READ codeLabel CONSTANT)
    Q_PROPERTY(QString pair READ pair CONSTANT)
public:
    explicit SetupText(QObject* parent = nullptr) : QObject(parent) {}
    QString title() const;
    QString instruction() const;
    QString retry() const;
    QString hostLabel() const;
    QString nameLabel() const;
    QString codeLabel() const;
    QString pair() const;
};

}  // namespace quillarene
