#include "music/agent_music.h"

#include <QPointer>

namespace quillarene {

AgentMusic::AgentMusic(bool hotKeys, Preferences& preferences, SessionPredicate sessionActive,
                       QObject* parent)
    : QObject(parent),
      hotKeys_(hotKeys),
      preferences_(preferences),
      sessionActive_(std::move(sessionActive)) {}

void AgentMusic::setPanelOpen(bool open) {
    if (panelOpen_ == open) return;
    panelOpen_ = open;
    emit panelOpenChanged();
}

void AgentMusic::setTrackCurrent(bool current) {
    if (active_ == current) return;
    active_ = current;
    emit changed();
}

void AgentMusic::onSessionChanged() {
    if (sessionActive_ && sessionActive_()) return;
    if (active_) {
        active_ = false;
        emit changed();
    }
    closePanel();
}

void AgentMusic::loadJamendoKey(KeyGetter getter) {
    if (loadingKey_ || jamendoKey_ || !getter) return;
    loadingKey_ = true;
    QPointer<AgentMusic> self(this);
    getter(
        [self](std::optional<QString> key) {
            if (!self) return;
            self->loadingKey_ = false;
            if (key) self->jamendoKey_ = key;
        },
        [self] {
            if (self) self->loadingKey_ = false;
        });
}

}  // namespace quillarene
