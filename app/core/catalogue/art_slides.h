#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "game_share/library/launch_item.h"

namespace quillarene {

// One slide of the cafe's art: the picture to show (none when the entry has no address) and
// the text that names it (a wallpaper's address or a game's slug).
struct ArtSlide {
    std::optional<QUrl> image;
    QString key;
};

// What the backdrops read of the art library: its slides, image sources through its cache,
// and a signal when either changes.
class ArtSlideSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int slideCount() const = 0;
    // Slide i modulo the count; none when there is nothing to show.
    virtual std::optional<ArtSlide> slideAt(int i) const = 0;
    // The cached file when it counts, else the address itself; none for none.
    virtual std::optional<QUrl> imageFor(const std::optional<QString>& url) const = 0;
    virtual ImageHosts hosts() const = 0;

signals:
    // The lists or the cached images changed.
    void changed();
};

}  // namespace quillarene
