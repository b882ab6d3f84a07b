#include "core/runtime/idle_gate.h"

#include <QCoreApplication>
#include <QEvent>

namespace quillarene {
namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        // Not HoverMove: Qt Quick sends it to items whenever content moves under a resting
        // pointer, so an animated screen would never turn idle. A real move reaches the
        // window as MouseMove first.
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
    }
}

}  // namespace

IdleState& IdleState::instance() {
    static IdleState* state = new IdleState;  // lives as long as the process
    return *state;
}

void IdleState::set(bool idle) {
    if (idle == idle_) return;
    idle_ = idle;
    emit idleChanged();
}

IdleGate::IdleGate(Clock& clock, qint64 idleAfterMs, qint64 checkEveryMs, QObject* parent)
    : QObject(parent),
      clock_(clock),
      idleAfterMs_(idleAfterMs),
      lastInputMs_(clock.monotonicMs()),
      checkTimer_(clock.createTimer()) {
    connect(checkTimer_.get(), &Timer::timeout, this, &IdleGate::check);
    checkTimer_->start(checkEveryMs);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

IdleGate::~IdleGate() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    checkTimer_->stop();
    IdleState::instance().set(false);
}

void IdleGate::recordInput() {
    lastInputMs_ = clock_.monotonicMs();
    if (idle_) setIdle(false);
}

bool IdleGate::eventFilter(QObject* watched, QEvent* event) {
    // Seen, never taken: the event goes on to its normal handlers.
    if (isInput(event->type())) recordInput();
    return QObject::eventFilter(watched, event);
}

void IdleGate::check() {
    if (!idle_ && clock_.monotonicMs() - lastInputMs_ >= idleAfterMs_) setIdle(true);
}

void IdleGate::setIdle(bool idle) {
    if (idle == idle_) return;
    idle_ = idle;
    IdleState::instance().set(idle);
    emit idleChanged();
}

}  // namespace quillarene
