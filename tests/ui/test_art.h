#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include "core/catalogue/art_slides.h"

namespace quillarene::test {

// An art library the test fills by hand; `set` notifies as the real one does.
class TestArt : public ArtSlideSource {
public:
    using ArtSlideSource::ArtSlideSource;

    int slideCount() const override { return int(slides_.size()); }
    std::optional<ArtSlide> slideAt(int i) const override {
        if (slides_.isEmpty()) return std::nullopt;
        const int n = int(slides_.size());
        return slides_.at(((i % n) + n) % n);
    }
    std::optional<QUrl> imageFor(const std::optional<QString>& url) const override {
        if (!url) return std::nullopt;
        if (heroes_.contains(*url)) return heroes_.value(*url);
        return everyImage ? everyImage : std::optional<QUrl>(QUrl(*url));
    }
    ImageHosts hosts() const override { return hosts_; }

    void set(QList<ArtSlide> slides) {
        slides_ = std::move(slides);
        emit changed();
    }
    // What imageFor gives for an address (featured heroes point at local files in tests).
    void mapImage(const QString& url, const QUrl& to) { heroes_.insert(url, to); }
    // What imageFor gives for any other address, when set.
    std::optional<QUrl> everyImage;
    ImageHosts hosts_{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://127.0.0.1:9")};

private:
    QList<ArtSlide> slides_;
    QHash<QString, QUrl> heroes_;
};

// A solid picture saved as PNG in dir; its address.
inline QUrl solidPicture(const QTemporaryDir& dir, const QString& name, QColor colour,
                         QSize size = {1920, 1080}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return QUrl::fromLocalFile(path);
}

}  // namespace quillarene::test
