#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace quillarene {

class AgentController;

// The USB HID usage (page 7) of a physical key: from its set-1 scan code (Windows; X11 key
// codes are evdev codes plus 8, which equal set-1 codes for these keys), else from the Qt key
// for Latin letters, digits and F1-F12. Nothing for any other key.
std::optional<quint32> physicalKeyUsage(const QKeyEvent& event, const QString& platform);

// The global admin hot key of the shell: on the lock and home screens the configured key
// (ctrl+shift+alt+a by default) asks for the admin dialog, once until the dialog closes.
class AdminHotkey : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
public:
    explicit AdminHotkey(AgentController& controller, QObject* parent = nullptr);

    bool dialogOpen() const { return dialogOpen_; }
    // The dialog calls this however it was closed.
    Q_INVOKABLE void dialogClosed();
    // True when the event was the hot key and the dialog was asked for.
    bool handle(const QKeyEvent& event);
    // Whether there is a screen to show the dialog on now; without one the key is not taken,
    // so the flag never sticks with no dialog to clear it.
    void setCanShow(std::function<bool()> canShow) { canShow_ = std::move(canShow); }

signals:
    void adminDialogRequested();
    void dialogOpenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AgentController& controller_;
    std::function<bool()> canShow_;
    bool dialogOpen_ = false;
};

}  // namespace quillarene
