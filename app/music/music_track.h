#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace quillarene {

// The three catalogues a track can come from.
enum class MusicSource { radio, jamendo, audius };

// Short key used only inside de-duplication keys.
QString musicSourceKey(MusicSource source);
// The display name of the source's badge.
QString musicSourceLabel(MusicSource source);
// The badge and chip colour, 0xAARRGGBB.
quint32 musicSourceColor(MusicSource source);

// One playable item. Immutable once a provider made it; the queue, the results and the views
// share one instance, so "is this still the current track" is a pointer comparison.
class MusicTrack {
    Q_GADGET
    Q_PROPERTY(int source READ sourceIndex CONSTANT)
    Q_PROPERTY(quint32 sourceColor READ sourceColor CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString coverUrl READ coverUrlText CONSTANT)
    Q_PROPERTY(bool hasCover READ hasCover CONSTANT)
    Q_PROPERTY(qint64 seconds READ seconds CONSTANT)
    Q_PROPERTY(bool live READ live CONSTANT)
    Q_PROPERTY(QString sourceLabel READ sourceLabel CONSTANT)
public:
    MusicTrack() = default;
    MusicTrack(MusicSource source, QString id, QString title, QString subtitle, QString url,
               std::optional<QString> coverUrl, qint64 seconds, bool live);

    MusicSource source() const { return source_; }
    int sourceIndex() const { return static_cast<int>(source_); }
    quint32 sourceColor() const { return musicSourceColor(source_); }
    const QString& id() const { return id_; }
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QString& url() const { return url_; }
    const std::optional<QString>& coverUrl() const { return coverUrl_; }
    QString coverUrlText() const { return coverUrl_.value_or(QString()); }
    bool hasCover() const { return coverUrl_.has_value(); }
    qint64 seconds() const { return seconds_; }
    bool live() const { return live_; }
    QString sourceLabel() const { return musicSourceLabel(source_); }
    // source key + ":" + id, with the raw id.
    QString dedupKey() const;

private:
    MusicSource source_ = MusicSource::radio;
    QString id_;
    QString title_;
    QString subtitle_;
    QString url_;
    std::optional<QString> coverUrl_;
    qint64 seconds_ = 0;
    bool live_ = false;
};

using MusicTrackRef = std::shared_ptr<const MusicTrack>;
using MusicTrackList = QList<MusicTrackRef>;

// A failure of a music request, with the Persian text the views show unchanged.
struct MusicException {
    QString message;
};

// The merged answer of one search or browse; a source that answered has no error entry.
struct MusicResults {
    MusicTrackList tracks;
    QHash<MusicSource, QString> errors;
};

// Cuts text to at most maxUnits UTF-16 units without leaving a lone high surrogate at the end.
QString cutText(const QString& text, qsizetype maxUnits);

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::MusicTrack)
