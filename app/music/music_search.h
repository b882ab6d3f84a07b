#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

#include "music/music_providers.h"
#include "music/music_track.h"

namespace quillarene {

// The one way the panel asks the catalogues: every enabled provider of the chosen sources at
// once, merged one by one in provider order without duplicates; it never fails.
class MusicSearch : public QObject {
    Q_OBJECT
public:
    using ResultsDone = std::function<void(MusicResults)>;
    using Operation = std::function<void(MusicProvider&, MusicTracksDone)>;

    // Providers in the order radio, Audius, Jamendo; they stay owned by the caller.
    explicit MusicSearch(QList<MusicProvider*> providers, QObject* parent = nullptr);

    // An empty set means every source.
    void search(const QString& text, const QSet<MusicSource>& sources, ResultsDone done);
    void browse(MusicSource source, const QString& key, ResultsDone done);
    QList<MusicProvider*> enabledProviders() const;
    MusicProvider* providersFor(MusicSource source) const;
    void run(const QSet<MusicSource>& sources, Operation operation, ResultsDone done);

    static MusicTrackList merge(const QList<MusicTrackList>& lists);

private:
    QList<MusicProvider*> providers_;
};

}  // namespace quillarene
