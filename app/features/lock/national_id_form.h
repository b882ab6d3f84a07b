#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/controller/controller.h"

namespace quillarene {

// The national-ID overlay's state: it sends the typed number through the controller and
// ignores a second submit while one runs, whatever triggered it (the Enter key included).
class NationalIdForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // The number is on its way, or the controller runs another step.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit NationalIdForm(QObject* parent = nullptr);

    AgentController* controller() const { return controller_; }
    void setController(AgentController* c);
    bool busy() const;

    // Sends the text as typed; the controller turns the digits Latin and checks the number.
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void cancel();

signals:
    void controllerChanged();
    void busyChanged();

private:
    void setSubmitting(bool on);

    QPointer<AgentController> controller_;
    QMetaObject::Connection busyLink_;
    bool submitting_ = false;
};

}  // namespace quillarene
