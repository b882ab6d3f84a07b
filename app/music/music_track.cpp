/*
 * Builds tracks, maps their source to a key, label and colour, and cuts text without splitting a
 * character.
 */
#include "music/music_track.h"

#include "music/music_texts.h"

namespace quillarene {

QString musicSourceKey(MusicSource source) {
    switch (source) {
        case MusicSource::radio:
            return QStringLiteral("rb");
        case MusicSource::jamendo:
            return QStringLiteral("jm");
        case MusicSource::audius:
            return QStringLiteral("au");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new source is not handled.
    return {};
}

QString musicSourceLabel(MusicSource source) {
    switch (source) {
        case MusicSource::radio:
            return texts::musicRadioLabel;
        case MusicSource::jamendo:
            return QStringLiteral("Jamendo");
        case MusicSource::audius:
            return QStringLiteral("Audius");
    }
    return {};
}

quint32 musicSourceColor(MusicSource source) {
    switch (source) {
        case MusicSource::radio:
            return 0xFFF59E0B;
        case MusicSource::jamendo:
            return 0xFF22C55E;
        case MusicSource::audius:
            return 0xFFA855F7;
    }
    return 0xFF888888;
}

MusicTrack::MusicTrack(MusicSource source, QString id, QString title, QString subtitle, QString url,
                       std::optional<QString> coverUrl, qint64 seconds, bool live)
    : source_(source),
      id_(std::move(id)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      url_(std::move(url)),
      coverUrl_(std::move(coverUrl)),
      seconds_(seconds),
      live_(live) {}

// The source prefix keeps equal ids of different catalogues apart: id 7 is "jm:7" for Jamendo and
// "au:7" for Audius.
QString MusicTrack::dedupKey() const { return musicSourceKey(source_) + QLatin1Char(':') + id_; }

// The result may be one unit shorter than the limit: "ab" plus an emoji, cut to 3, would end in
// the emoji's first half, so "ab" is returned. A limit of zero or less gives an empty string.
QString cutText(const QString& text, qsizetype maxUnits) {
    if (maxUnits <= 0) return {};
    if (text.size() <= maxUnits) return text;
    qsizetype n = maxUnits;
    // Half a surrogate pair is not a character; leave the whole pair out.
    if (text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

}  // namespace quillarene
