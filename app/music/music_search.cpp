/*
 * Sends one query to several music catalogues at once and joins their answers into one result.
 * search and browse both wrap a provider call in an Operation and hand it to run, which picks the
 * providers, starts them in turn and collects their answers in a shared Run. When the last answer
 * is in, merge interleaves the lists and the caller's callback receives them with the error texts
 * by source. The provider pointers are borrowed and must stay valid while this object uses them.
 */
#include "music/music_search.h"

#include <exception>

#include "music/music_texts.h"

namespace quillarene {

MusicSearch::MusicSearch(QList<MusicProvider*> providers, QObject* parent)
    : QObject(parent), providers_(std::move(providers)) {}

QList<MusicProvider*> MusicSearch::enabledProviders() const {
    QList<MusicProvider*> out;
    for (MusicProvider* p : providers_)
        if (p->isEnabled()) out.append(p);
    return out;
}

MusicProvider* MusicSearch::providersFor(MusicSource source) const {
    for (MusicProvider* p : providers_)
        if (p->source() == source && p->isEnabled()) return p;
    return nullptr;
}

void MusicSearch::search(const QString& text, const QSet<MusicSource>& sources, ResultsDone done) {
    run(
        sources, [text](MusicProvider& p, MusicTracksDone d) { p.search(text, std::move(d)); },
        std::move(done));
}

// The source set has one member, so run cannot take it for the empty set that means every source.
// A disabled source gives empty results without an error.
void MusicSearch::browse(MusicSource source, const QString& key, ResultsDone done) {
    run(
        {source}, [key](MusicProvider& p, MusicTracksDone d) { p.browse(key, std::move(d)); },
        std::move(done));
}

// Takes the first track of each list, then the second, and so on: [a1, a2, a3] and [b1] give a1,
// b1, a2, a3. For a repeated key the first one met stays. The key contains the source, so equal
// ids from two catalogues are both kept.
MusicTrackList MusicSearch::merge(const QList<MusicTrackList>& lists) {
    qsizetype n = 0;
    for (const MusicTrackList& l : lists) n = std::max(n, l.size());
    MusicTrackList out;
    QSet<QString> seen;
    for (qsizetype i = 0; i < n; ++i) {
        for (const MusicTrackList& l : lists) {
            if (i >= l.size()) continue;
            const QString key = l.at(i)->dedupKey();
            if (seen.contains(key)) continue;
            seen.insert(key);
            out.append(l.at(i));
        }
    }
    return out;
}

namespace {

struct Run {
    QList<MusicSource> order;
    QList<MusicTrackList> lists;
    QHash<MusicSource, QString> errors;
    int pending = 0;
    MusicSearch::ResultsDone done;
};

}  // namespace

void MusicSearch::run(const QSet<MusicSource>& sources, Operation operation, ResultsDone done) {
    QList<MusicProvider*> selected;
    for (MusicProvider* p : providers_)
        if (p->isEnabled() && (sources.isEmpty() || sources.contains(p->source())))
            selected.append(p);
    // The callbacks hold this state and do not use the MusicSearch object, so answers may arrive
    // after run has returned.
    auto state = std::make_shared<Run>();
    state->lists.resize(selected.size());
    // Set before the first provider starts; one that answers at once would otherwise bring the
    // count to zero too early.
    state->pending = int(selected.size());
    state->done = std::move(done);
    if (selected.isEmpty()) {
        state->done(MusicResults{});
        return;
    }
    auto finishOne = [state](int i, MusicSource source, MusicTracksResult r) {
        if (auto* tracks = std::get_if<MusicTrackList>(&r))
            state->lists[i] = *tracks;
        else
            state->errors.insert(source, std::get<MusicException>(r).message);
        if (--state->pending == 0) state->done(MusicResults{merge(state->lists), state->errors});
    };
    for (int i = 0; i < selected.size(); ++i) {
        MusicProvider* p = selected.at(i);
        const MusicSource source = p->source();
        // Each provider answers once; a second answer would break the count.
        auto answered = std::make_shared<bool>(false);
        auto once = [finishOne, i, source, answered](MusicTracksResult r) {
            if (*answered) return;
            *answered = true;
            finishOne(i, source, std::move(r));
        };
        try {
            operation(*p, once);
        } catch (const std::exception&) {
            // Goes through once, so a provider that answered and then threw is still counted a
            // single time.
            once(MusicException{texts::musicResultsFailed});
        } catch (...) {
            once(MusicException{texts::musicResultsFailed});
        }
    }
}

}  // namespace quillarene
