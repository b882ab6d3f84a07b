/*
 * Runs the music panel: it turns the query, source and category into catalogue requests and
 * presents the results and the play queue as lists of maps for QML. A typed query waits out a
 * debounce before it is searched, while a chosen category is browsed at once. Both go through
 * runRequest(), which numbers each request so that a late reply to an older one is dropped.
 * Controls on the queue go straight to the service's controller, whose changes come back through
 * changed().
 */
#include "features/music_views/music_panel_form.h"

#include <QColor>
#include <cmath>

#include "base/digits.h"
#include "features/music_views/music_view_parts.h"
#include "features/music_views/music_view_texts.h"

namespace quillarene {

namespace t = texts::musicView;

namespace {

// Radio leaves the switch for the final return, so a value outside the three cases also maps to
// the radio kind.
MusicCatalogueKind kindOf(MusicSource source) {
    switch (source) {
        case MusicSource::jamendo:
            return MusicCatalogueKind::jamendo;
        case MusicSource::audius:
            return MusicCatalogueKind::audius;
        case MusicSource::radio:
            break;
    }
    return MusicCatalogueKind::radio;
}

}  // namespace

MusicPanelForm::MusicPanelForm(QObject* parent)
    : QObject(parent), clock_(&SystemClock::instance()) {}

// A catalogue reply may arrive after the form is gone. Replies hold a weak pointer to this flag
// and test it before they touch a member.
MusicPanelForm::~MusicPanelForm() {
    *alive_ = false;
    debounce_.reset();
}

void MusicPanelForm::setMusic(AgentMusic* music) {
    if (music_ == music) return;
    if (watch_) disconnect(watch_);
    music_ = music;
    if (music_)
        watch_ = connect(music_, &AgentMusic::changed, this, [this] {
            emit changed();
            refit();
        });
    emit musicChanged();
    refit();
    emit changed();
    // The panel opens on the selected listing, already loading.
    browseSelection();
}

void MusicPanelForm::setPanelHeight(double height) {
    if (height == panelHeight_) return;
    panelHeight_ = height;
    emit fitChanged();
    refit();
}

// Only a change of the step is announced: the rows and chips are not read again on a resize.
void MusicPanelForm::refit() {
    // The fit depends on whether a track is current as well as on the height, so it is worked out
    // again on each change of the service too.
    const MusicPanelFit fit = musicPanelFit(panelHeight_, local() && local()->current());
    if (fit == fit_) return;
    fit_ = fit;
    emit fitChanged();
}

void MusicPanelForm::chooseTab(int tab) {
    // QML passes a plain int, so values outside the enum are refused here.
    if (tab < SearchTab || tab > KeysTab || tab == tab_) return;
    tab_ = tab;
    emit changed();
}

// Takes a new generation number and hands the job a callback that remembers it. If request 4 is
// pending when request 5 starts, the reply to 4 finds generation_ at 5 and is ignored, whichever
// comes first. The previous results stay in place until the new ones arrive.
void MusicPanelForm::runRequest(Job job) {
    const qint64 mine = ++generation_;
    // Set before the job runs, so a job that answers at once can still clear it.
    loading_ = true;
    emit changed();
    std::weak_ptr<bool> alive = alive_;
    job([this, alive, mine](MusicResults results) {
        const auto shown = alive.lock();
        // The order matters: generation_ belongs to the form, so it may be read only after the
        // flag shows that the form still exists.
        if (!shown || !*shown || mine != generation_) return;
        results_ = std::move(results);
        loading_ = false;
        emit changed();
    });
}

void MusicPanelForm::browseSelection() {
    MusicSearch* s = search();
    // Browsing needs both a source and a category; with "all sources" chosen there is no listing
    // to ask for.
    if (!s || !source_ || !category_) return;
    const MusicSource source = *source_;
    const QString key = *category_;
    QPointer<MusicSearch> guard(s);
    runRequest([guard, source, key](auto done) {
        if (guard) guard->browse(source, key, std::move(done));
    });
}

void MusicPanelForm::clearResults() {
    // Moving the generation on makes a pending reply stale, so it cannot fill the list again after
    // the clear.
    ++generation_;
    results_.reset();
    loading_ = false;
    emit changed();
}

void MusicPanelForm::setQuery(const QString& text) {
    if (query_ == text) return;
    query_ = text;
    emit queryChanged();
    onQuery(text);
}

void MusicPanelForm::onQuery(const QString& text) {
    // Each change drops the waiting timer and begins a new wait: "a" at 0 ms and "ab" at 200 ms
    // give one search, for "ab", at 650 ms.
    debounce_.reset();
    if (!text.trimmed().isEmpty()) {
        debounce_ = clock_->createTimer();
        debounce_->setSingleShot(true);
        connect(debounce_.get(), &Timer::timeout, this, [this, text] {
            MusicSearch* s = search();
            if (!s) return;
            QSet<MusicSource> sources;
            // With no source chosen the set stays empty, which stands for every source.
            if (source_) sources.insert(*source_);
            QPointer<MusicSearch> guard(s);
            runRequest([guard, text, sources](auto done) {
                if (guard) guard->search(text, sources, std::move(done));
            });
        });
        debounce_->start(kDebounceMs);
        // The category chips depend on the query being blank, so they must be read again before
        // the search starts.
        emit changed();
        return;
    }
    // A blank query returns to the selected listing. If no source is chosen the browse does
    // nothing and the panel stays cleared.
    clearResults();
    browseSelection();
}

void MusicPanelForm::chooseSource(int source) {
    if (source < 0) {
        source_.reset();
    } else {
        source_ = MusicSource(source);
    }
    MusicProvider* provider = (source_ && search()) ? search()->providersFor(*source_) : nullptr;
    // A source with a provider starts on its first category, so its category list must not be
    // empty. Without a provider the category is cleared, which also keeps browseSelection() from
    // asking.
    if (provider)
        category_ = musicCategories(kindOf(provider->source())).front().key;
    else
        category_.reset();
    emit changed();
    // A typed query outlives a change of source: it is searched again in the new source, after the
    // usual debounce.
    if (!query_.trimmed().isEmpty()) {
        onQuery(query_);
    } else if (!source_) {
        clearResults();
    } else {
        browseSelection();
    }
}

void MusicPanelForm::chooseCategory(const QString& key) {
    category_ = key;
    // A search still waiting would otherwise fire later and replace the listing chosen here.
    debounce_.reset();
    // The test is on the untrimmed text, so a query of spaces is cleared as well.
    if (!query_.isEmpty()) {
        // Cleared without running the query handler.
        query_.clear();
        emit queryChanged();
    }
    emit changed();
    browseSelection();
}

QVariantList MusicPanelForm::sourceChips() const {
    // "All" first, then one chip per enabled catalogue in provider order.
    QVariantList chips{QVariantMap{{"source", -1},
                                   {"label", t::allSources},
                                   {"all", true},
                                   {"selected", !source_.has_value()}}};
    if (!search()) return chips;
    for (MusicProvider* p : search()->enabledProviders()) {
        chips.append(QVariantMap{{"source", int(p->source())},
                                 {"all", false},
                                 {"label", musicSourceLabel(p->source())},
                                 {"color", QColor::fromRgba(musicSourceColor(p->source()))},
                                 {"selected", bool(source_ && *source_ == p->source())}});
    }
    return chips;
}

bool MusicPanelForm::showCategories() const {
    return source_ && search() && search()->providersFor(*source_) && query_.trimmed().isEmpty();
}

QVariantList MusicPanelForm::categoryChips() const {
    QVariantList chips;
    if (!showCategories()) return chips;
    const MusicProvider* p = search()->providersFor(*source_);
    for (const MusicCategory& c : musicCategories(kindOf(p->source())))
        chips.append(QVariantMap{{"key", c.key},
                                 {"label", c.label},
                                 {"selected", bool(category_ && *category_ == c.key)}});
    return chips;
}

QString MusicPanelForm::errorLines() const {
    if (!results_) return {};
    QStringList lines;
    for (auto it = results_->errors.cbegin(); it != results_->errors.cend(); ++it)
        lines.append(musicSourceLabel(it.key()) + QStringLiteral(": ") + it.value());
    return lines.join(QLatin1Char('\n'));
}

QString MusicPanelForm::resultsState() const {
    const bool noTracks = !results_ || results_->tracks.isEmpty();
    // The spinner is for an empty list. While a new request runs over old tracks the state stays
    // "list", so the rows do not vanish.
    if (loading_ && noTracks) return QStringLiteral("spinner");
    if (noTracks) return results_ ? QStringLiteral("noResults") : QStringLiteral("start");
    return QStringLiteral("list");
}

// Builds one row for either list. A number of 0 means unnumbered, as in the results; queue rows
// count from 1. The line joins the parts that exist: a live track gets the tag in place of a time,
// and a length under one second is left out.
QVariantMap MusicPanelForm::row(const MusicTrackRef& track, int number, bool current) const {
    QStringList line;
    if (!track->subtitle().isEmpty()) line.append(track->subtitle());
    if (track->live())
        line.append(t::liveTag);
    else if (track->seconds() >= 1)
        line.append(trackTimeText(track->seconds() * 1000));
    return QVariantMap{
        {"title", track->title()},
        {"line", line.join(QStringLiteral(" · "))},
        {"sourceLabel", musicSourceLabel(track->source())},
        {"sourceColor", QColor::fromRgba(musicSourceColor(track->source()))},
        {"coverUrl", track->coverUrlText()},
        {"radio", track->source() == MusicSource::radio},
        {"number", number > 0 ? faDigits(number) : QString()},
        {"current", current},
    };
}

QVariantList MusicPanelForm::resultRows() const {
    QVariantList rows;
    if (!results_) return rows;
    for (const MusicTrackRef& track : results_->tracks) rows.append(row(track, 0, false));
    return rows;
}

QVariantList MusicPanelForm::queueRows() const {
    QVariantList rows;
    if (!local()) return rows;
    const MusicTrackList queue = local()->queue();
    for (int i = 0; i < queue.size(); ++i) rows.append(row(queue[i], i + 1, i == local()->index()));
    return rows;
}

int MusicPanelForm::upcomingCount() const { return local() ? int(local()->upcoming().size()) : 0; }

QString MusicPanelForm::upcomingText() const { return faDigits(upcomingCount()); }

bool MusicPanelForm::shuffle() const { return local() && local()->shuffle(); }

QString MusicPanelForm::volumePercent() const {
    const qint64 percent =
        local() && !local()->muted() ? qint64(std::llround(local()->volume() * 100)) : 0;
    return faDigits(percent) + t::percent;
}

void MusicPanelForm::playResult(int row) {
    if (!local() || !results_ || row < 0 || row >= results_->tracks.size()) return;
    // The whole result list is handed over with the row as the index, not the one track alone.
    local()->playList(results_->tracks, row);
    showNotice(t::played);
}

void MusicPanelForm::addResult(int row) {
    if (!local() || !results_ || row < 0 || row >= results_->tracks.size()) return;
    local()->enqueue(results_->tracks[row]);
    showNotice(t::queued);
}

void MusicPanelForm::playQueued(int position) {
    // Choosing the row that is already current is ignored, so it does not reach playAt().
    if (local() && position != local()->index()) local()->playAt(position);
}

void MusicPanelForm::removeQueued(int position) {
    if (local()) local()->removeAt(position);
}

void MusicPanelForm::toggleShuffle() {
    if (local()) local()->setShuffle(!local()->shuffle());
}

void MusicPanelForm::showNotice(const QString& text) {
    notice_ = text;
    emit noticeChanged();
    // Replacing the timer destroys the one before it, so an older notice cannot cut a newer one
    // short: with notices at 0 and 1000 ms, the second is cleared at 2400 ms.
    noticeTimer_ = clock_->createTimer();
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_.get(), &Timer::timeout, this, [this] {
        notice_.clear();
        emit noticeChanged();
    });
    noticeTimer_->start(kNoticeMs);
}

void MusicPanelForm::stop() {
    if (local()) local()->stop();
}

}  // namespace quillarene
