#pragma once

// The music layer's types as the QML module sees them.

#include <QtQml/qqmlregistration.h>

#include "music/agent_music.h"
#include "music/cover_cache.h"

namespace quillarene::foreign {

struct CoverCacheType {
    Q_GADGET
    QML_FOREIGN(quillarene::CoverCache)
    QML_NAMED_ELEMENT(CoverCache)
    QML_UNCREATABLE("made by the music service")
};

struct AgentMusicType {
    Q_GADGET
    QML_FOREIGN(quillarene::AgentMusic)
    QML_NAMED_ELEMENT(AgentMusic)
    QML_UNCREATABLE("made by the start-up")
};

struct LocalMusicControllerType {
    Q_GADGET
    QML_FOREIGN(quillarene::LocalMusicController)
    QML_ANONYMOUS
};

}  // namespace quillarene::foreign
