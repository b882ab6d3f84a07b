#pragma once

// The music layer's types as the QML module sees them.

#include <QtQml/qqmlregistration.h>

#include "music/cover_cache.h"

namespace quillarene::foreign {

struct CoverCacheType {
    Q_GADGET
    QML_FOREIGN(quillarene::CoverCache)
    QML_NAMED_ELEMENT(CoverCache)
    QML_UNCREATABLE("made by the music service")
};

}  // namespace quillarene::foreign
