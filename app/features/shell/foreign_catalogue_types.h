#pragma once

// How the Quillarene QML module shows the catalogues: game art, game info, the art slides and the
// news. The layers below features stay free of QML registration: each of their types is named once,
// in one of the foreign_*_types.h headers beside this one.

#include <QtQml/qqmlregistration.h>

#include "core/catalogue/art_slides.h"
#include "core/catalogue/game_art_library.h"
#include "core/catalogue/game_info_library.h"
#include "core/catalogue/news_feed.h"

namespace quillarene::foreign {

// Art library: the shell hands it to the screens, and they to the backdrops.
struct GameArtLibraryType {
    Q_GADGET
    QML_FOREIGN(quillarene::GameArtLibrary)
    QML_NAMED_ELEMENT(GameArtLibrary)
    QML_UNCREATABLE("made in C++")
};

// The game catalogue the library and detail pages read.
struct GameInfoLibraryType {
    Q_GADGET
    QML_FOREIGN(quillarene::GameInfoLibrary)
    QML_NAMED_ELEMENT(GameInfoLibrary)
    QML_UNCREATABLE("made in C++")
};

// The art library as the backdrops see it.
struct ArtSlideSourceType {
    Q_GADGET
    QML_FOREIGN(quillarene::ArtSlideSource)
    QML_NAMED_ELEMENT(ArtSlideSource)
    QML_UNCREATABLE("made in C++")
};

// The dashboard's news feed, reached through its services.
struct NewsFeedType {
    Q_GADGET
    QML_FOREIGN(quillarene::NewsFeed)
    QML_NAMED_ELEMENT(NewsFeed)
    QML_UNCREATABLE("made in C++")
};

}  // namespace quillarene::foreign
