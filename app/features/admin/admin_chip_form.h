#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/controller/controller.h"

namespace quillarene {

// The admin chip's one action: back to the lock, which the hub hears of.
class AdminChipForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
public:
    explicit AdminChipForm(QObject* parent = nullptr) : QObject(parent) {}

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);

    Q_INVOKABLE void back();

signals:
    void controllerChanged();

private:
    QPointer<AgentController> controller_;
};

}  // namespace quillarene
