/*
 * Drives the home screen: keeps the controller's launch items, joins them with catalogue info, and
 * turns them into library rows, a rotating hero banner and the session, Steam and exit states.
 * Data runs one way: reloadItems() fills the item, hero and entry lists, reloadCards() makes a
 * record and key per card, rebuild() lays the cards out in rows, and updateHero() settles the
 * banner. A change of search, filter or column count enters at rebuild() and reuses the cards; a
 * change of items, info or art must go through reloadCards() first. Session texts are read from
 * the controller on each call.
 */
#include "features/home/home_form.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/digits.h"
#include "core/areas/launching.h"
#include "core/steam/steam_link.h"
#include "features/common/markup_text.h"
#include "features/home/home_texts.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "ui/text/text_format.h"

namespace quillarene {
namespace {

// Seconds left at or below which the time display turns to danger and to warning; both bounds are
// inclusive.
constexpr qint64 kUrgentSeconds = 60;
constexpr qint64 kWarningSeconds = 300;
constexpr int kHeroGenres = 3;

}  // namespace

HomeForm::HomeForm(QObject* parent) : QObject(parent), rows_(std::make_unique<LibraryRows>()) {}

// Cuts the controller's connections while the members still exist; QObject's own destructor would
// do it only after they are destroyed.
HomeForm::~HomeForm() {
    for (const auto& c : watch_) disconnect(c);
}

// Swaps the controller and everything hung on it: the watched connections, both timers and the
// info source made from its catalogue. A source handed in through setInfoSource() survives the
// swap. Null is accepted and empties the lists through reloadItems().
void HomeForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    for (const auto& c : watch_) disconnect(c);
    watch_.clear();
    heroTimer_.reset();
    releaseTimer_.reset();
    if (ownInfo_) {
        // info_ may point at the owned source, so it is disconnected and cleared before ownInfo_
        // is destroyed. Its connection is not in watch_, hence the separate disconnect.
        if (info_ == ownInfo_.get()) {
            disconnect(info_, nullptr, this, nullptr);
            info_ = nullptr;
        }
        ownInfo_.reset();
    }
    controller_ = controller;
    if (controller_) {
        // One handler serves all six signals, because the session getters keep no copy and read
        // the controller anew.
        auto session = [this] { emit sessionChanged(); };
        for (auto signal : {&AgentController::timeChanged, &AgentController::tickChanged,
                            &AgentController::customerChanged, &AgentController::topupChanged,
                            &AgentController::configChanged, &AgentController::namesChanged})
            watch_ << connect(controller_, signal, this, session);
        // The manager's apps and the Steam policy arrive with the configuration.
        watch_ << connect(controller_, &AgentController::configChanged, this,
                          &HomeForm::reloadItems);
        watch_ << connect(controller_->launching(), &Launching::itemsChanged, this,
                          &HomeForm::reloadItems);
        watch_ << connect(controller_->launching(), &Launching::launchedChanged, this,
                          &HomeForm::reloadItems);
        watch_ << connect(controller_->steamLink(), &SteamLinkNotifier::changed, this,
                          &HomeForm::steamChanged);
        watch_ << connect(controller_, &AgentController::steamChanged, this,
                          &HomeForm::steamChanged);
        // The controller's catalogue, unless one was handed in.
        if (!info_ && controller_->gameInfo()) {
            ownInfo_ = std::make_unique<GameInfoSource>(controller_->gameInfo());
            info_ = ownInfo_.get();
            connect(info_, &LibraryInfoSource::changed, this, &HomeForm::reloadItems);
        }
        heroTimer_ = controller_->clock().createTimer();
        connect(heroTimer_.get(), &Timer::timeout, this, &HomeForm::heroTick);
        heroTimer_->start(kHeroMs);
        releaseTimer_ = controller_->clock().createTimer();
        releaseTimer_->setSingleShot(true);
        // Runs once the pointer has been off the cards for kReleaseMs: drops the hovered item and
        // returns the banner to the rotation where it stood.
        connect(releaseTimer_.get(), &Timer::timeout, this, [this] {
            if (!hovered_) return;
            hovered_.reset();
            updateHero();
        });
    }
    // Runs for a null controller too, so that no items of the previous one stay on screen.
    reloadItems();
    emit controllerChanged();
    emit sessionChanged();
    emit steamChanged();
}

// Cover addresses are built from the art library's hosts and stored in the card records, so the
// cards are made again before the rows copy them.
void HomeForm::setArtLibrary(GameArtLibrary* art) {
    if (art_ == art) return;
    art_ = art;
    reloadCards();
    rebuild();
    emit heroChanged();  // the banner's addresses follow the art library's hosts
    emit controllerChanged();
}

// Takes a source the caller keeps; ownership does not pass to the form. Only the connections from
// the old source to this form are cut. Null leaves the cards with what the items alone provide.
void HomeForm::setInfoSource(LibraryInfoSource* source) {
    if (info_ == source) return;
    if (info_) disconnect(info_, nullptr, this, nullptr);
    info_ = source;
    if (info_) connect(info_, &LibraryInfoSource::changed, this, &HomeForm::reloadItems);
    reloadItems();
    emit controllerChanged();
}

std::optional<LibraryInfo> HomeForm::infoOf(const LaunchItem& item) const {
    return info_ ? info_->infoFor(item) : std::nullopt;
}

ImageHosts HomeForm::hosts() const { return art_ ? art_->hosts() : ImageHosts{}; }

std::optional<LaunchItem> HomeForm::item(const QString& id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return std::nullopt;
    return it.value();
}

// Rebuilds every list derived from the controller. entries_ keeps the order of items_, and
// reloadCards() keeps that order in cards_, which is what lets rebuild() use one index for both.
void HomeForm::reloadItems() {
    items_ = controller_ ? controller_->launchItems() : QList<LaunchItem>();
    recent_ = controller_ ? controller_->recentItems() : QList<LaunchItem>();
    byId_.clear();
    for (const LaunchItem& i : items_) byId_.insert(i.id, i);
    heroItems_ = libraryHeroItems(items_, [this](const LaunchItem& i) { return infoOf(i); });
    entries_.clear();
    entries_.reserve(items_.size());
    for (const LaunchItem& i : items_) entries_ << libraryEntry(i, infoOf(i));
    reloadCards();
    rebuild();
    emit itemsChanged();
}

void HomeForm::setPage(HomePage page) {
    // QML may hand in any number.
    page = HomePage(std::clamp(int(page), 0, 2));
    if (page == page_) return;
    page_ = page;
    emit pageChanged();
    // steamPromptShown() depends on the page, so a page change can show or hide the prompt.
    emit steamChanged();
}

void HomeForm::setFilter(LibraryFilter filter) {
    // Out-of-range numbers from QML land on the nearest filter: -1 becomes 0 and 7 becomes 2.
    const auto next = LibraryFilter(std::clamp(int(filter), 0, 2));
    if (next == filter_) return;
    filter_ = next;
    rebuild();
}

void HomeForm::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    rebuild();
}

void HomeForm::setLibraryWidth(double width) {
    // qFuzzyCompare() is unreliable when one side is 0, so both sides are moved up by 1.
    if (qFuzzyCompare(width + 1, width_ + 1)) return;
    const int before = columns();
    width_ = width;
    // Rows depend on the width only through the column count, so most steps of a window resize
    // cost no rebuild.
    if (columns() != before) rebuild();
}

// n cards need n widths and n - 1 gaps. Adding one gap to the available width makes that n *
// (width + gap), so a plain division gives n. At least one column is kept, which also keeps the
// row step in rebuild() above zero.
int HomeForm::columns() const {
    return std::max(1, int(std::floor((width_ + kCardGap) / (kCardWidth + kCardGap))));
}

// The record QML reads for one card. Missing info still gives every field a value: the rating is
// -1, adult is false, and the cover addresses come from the item alone.
QVariantMap HomeForm::card(const LaunchItem& item, const std::optional<LibraryInfo>& info) const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), item.id);
    map.insert(QStringLiteral("name"), item.name);
    map.insert(QStringLiteral("meta"), libraryCardMeta(info));
    map.insert(QStringLiteral("store"), item.storeLabel());
    map.insert(QStringLiteral("rating"), info && info->criticRating ? *info->criticRating : -1);
    map.insert(QStringLiteral("adult"), info && info->adult);
    map.insert(QStringLiteral("urls"), item.coverUrls(hosts(), info ? info->cover : std::nullopt));
    QString icon;
    // The address is given only for a file that exists now, so an empty string tells the page
    // there is no icon to load.
    if (item.iconFile && !item.iconFile->isEmpty() && QFileInfo::exists(*item.iconFile))
        icon = QUrl::fromLocalFile(*item.iconFile).toString();
    map.insert(QStringLiteral("iconFile"), icon);
    return map;
}

HomeForm::Card HomeForm::keyedCard(const LaunchItem& item, const std::optional<LibraryInfo>& info) {
    Card c;
    c.record = card(item, info);
    // The key is the record itself, spelled out: the same record always has the same key,
    // and any change in it makes a new one.
    const QChar sep(0x1F);
    QString key = item.id;
    // QVariantMap iterates in key order, so equal records spell out equal keys whatever the order
    // of insertion.
    for (auto it = c.record.cbegin(); it != c.record.cend(); ++it) {
        key += sep;
        // A list is joined by hand because QVariant::toString() gives an empty string for a list
        // of several entries, and a changed cover address would then leave the key unchanged.
        if (it.value().typeId() == QMetaType::QStringList)
            key += it.value().toStringList().join(QChar(0x1E));
        else
            key += it.value().toString();
    }
    c.key = std::move(key);
    // Recent cards and library cards share this map; equal records have equal keys and so settle
    // on one entry.
    cardsByKey_.insert(c.key, c.record);
    return c;
}

// Makes cards_ parallel to entries_, then the recent cards, cut to the number shown. Must run
// after entries_ or recent_ change and before rebuild(), which looks cards up by position.
void HomeForm::reloadCards() {
    cardsByKey_.clear();
    cards_.clear();
    cards_.reserve(entries_.size());
    for (const LibraryEntry& e : entries_) cards_ << keyedCard(e.item, e.info);
    recentCards_.clear();
    for (const LaunchItem& i : recent_.mid(0, kLibraryRecentShown))
        recentCards_ << keyedCard(i, infoOf(i));
}

// Lays out the rows in a fixed order: head, the not-found notice, recent, games, apps.
// libraryPicks() returns positions rather than items, and these index cards_ directly.
void HomeForm::rebuild() {
    const LibraryPicks picks = libraryPicks(entries_, search_, filter_);
    QList<LibraryRows::Row> rows;
    const int perRow = columns();
    bool first = true;
    // Adds one titled section, with a gap row before it unless it is the first. An empty section
    // adds nothing, not even its gap.
    auto section = [&](const QString& title, const QString& icon, qsizetype count,
                       const auto& cardAt) {
        if (count == 0) return;
        if (!first) rows << LibraryRows::Row{QStringLiteral("gap"), {}, {}, {}, {}, {}};
        first = false;
        rows << LibraryRows::Row{QStringLiteral("section"), title, icon,
                                 faDigits(qint64(count)),   {},    {}};
        // Splits the cards into rows of perRow: 7 cards at 3 per row give rows of 3, 3 and 1.
        for (qsizetype i = 0; i < count; i += perRow) {
            LibraryRows::Row row{QStringLiteral("cards"), title, {}, {}, {}, {}};
            for (qsizetype j = i; j < std::min(count, i + perRow); ++j) {
                const Card& c = cardAt(j);
                row.cards << c.record;
                row.keys << c.key;
            }
            rows << std::move(row);
        }
    };
    // The hero and the toolbar always lead, so typing never rebuilds the search field.
    rows << LibraryRows::Row{QStringLiteral("head"), {}, {}, {}, {}, {}};
    if (picks.nothingFound)
        rows << LibraryRows::Row{QStringLiteral("notFound"), {}, {}, {}, {}, {}};
    if (picks.showRecent)
        section(texts::libraryRecent, QStringLiteral("history"), recentCards_.size(),
                [&](qsizetype j) -> const Card& { return recentCards_[j]; });
    section(texts::libraryGames, QStringLiteral("sports_esports"), picks.games.size(),
            [&](qsizetype j) -> const Card& { return cards_[picks.games[j]]; });
    section(texts::libraryApps, QStringLiteral("apps"), picks.apps.size(),
            [&](qsizetype j) -> const Card& { return cards_[picks.apps[j]]; });
    rows_->setRows(std::move(rows));
    nothingFound_ = picks.nothingFound;
    emit libraryChanged();
    updateHero();
}

// Picks the banner's item: the hovered one first, else the rotation's current one. Called after
// each rebuild, rotation step and hover change.
void HomeForm::updateHero() {
    std::optional<LaunchItem> next;
    if (hovered_)
        next = hovered_;
    else if (!heroItems_.isEmpty())
        next = heroItems_[heroIndex_ % heroItems_.size()];
    // A search of blanks alone does not hide the banner, since the text is trimmed here.
    const bool shown = search_.trimmed().isEmpty() && !heroItems_.isEmpty();
    std::optional<LibraryInfo> info = next ? infoOf(*next) : std::nullopt;
    // Every keystroke rebuilds the page; the banner's bindings are left alone unless it
    // changes.
    if (next == hero_ && info == heroInfo_ && shown == heroShown_) return;
    hero_ = std::move(next);
    heroInfo_ = std::move(info);
    heroShown_ = shown;
    emit heroChanged();
}

// The rotation stands still while a card is hovered, and the index does not move, so no hero is
// skipped meanwhile.
void HomeForm::heroTick() {
    if (hovered_) return;
    ++heroIndex_;
    const std::optional<LaunchItem> before = hero_;
    updateHero();
    if (hero_ == before) emit heroChanged();  // the index moved all the same
}

void HomeForm::hover(const QString& id) {
    // Entering any card cancels a pending release, even when it is the card already hovered, for
    // which the method returns early below.
    if (releaseTimer_) releaseTimer_->stop();
    if (id.isEmpty()) {
        // Leaving a card only starts the delay, so moving across the gap to the next card does not
        // flash the rotating hero in between.
        if (releaseTimer_) releaseTimer_->start(kReleaseMs);
        return;
    }
    const std::optional<LaunchItem> it = item(id);
    if (!it || (hovered_ && hovered_->id == id)) return;
    hovered_ = it;
    updateHero();
}

QString HomeForm::heroTitle() const {
    if (heroInfo_ && !heroInfo_->title.isEmpty()) return heroInfo_->title;
    return hero_ ? hero_->name : QString();
}

QStringList HomeForm::heroUrls() const {
    if (!hero_) return {};
    std::optional<QString> shot;
    if (heroInfo_ && !heroInfo_->screenshots.isEmpty()) shot = heroInfo_->screenshots.first();
    return heroArtUrls(*hero_, hosts(), shot, heroInfo_ ? heroInfo_->cover : std::nullopt);
}

QString HomeForm::heroDescription() const {
    return heroInfo_ && heroInfo_->description ? textWithoutMarkup(*heroInfo_->description)
                                               : QString();
}

int HomeForm::heroRating() const {
    return heroInfo_ && heroInfo_->criticRating ? *heroInfo_->criticRating : -1;
}

QStringList HomeForm::heroGenres() const {
    return heroInfo_ ? heroInfo_->genres.mid(0, kHeroGenres) : QStringList();
}

QString HomeForm::heroIcon() const {
    if (!hero_ || !hero_->iconFile || !QFileInfo::exists(*hero_->iconFile)) return {};
    return QUrl::fromLocalFile(*hero_->iconFile).toString();
}

bool HomeForm::steamPromptShown() const {
    if (!controller_ || page_ != HomePage::Library || steamDismissed_) return false;
    const SteamLinkState s = controller_->steamLink()->value().state;
    // Installed, and nobody signed in to it.
    return s == SteamLinkState::stopped || s == SteamLinkState::signedOut;
}

QString HomeForm::customer() const {
    const QString name = controller_ ? controller_->customerName() : QString();
    return name.isEmpty() ? texts::homeGuest : name;
}

// Shows the time left when the session has a limit, else the time played; timeIcon() makes the
// same choice, so icon and text agree.
QString HomeForm::timeText() const {
    if (!controller_) return formatHms(0);
    const std::optional<qint64> r = controller_->remainingSeconds();
    return formatHms(r ? *r : controller_->playedSeconds());
}

QString HomeForm::timeIcon() const {
    return controller_ && controller_->remainingSeconds() ? QStringLiteral("hourglass_empty")
                                                          : QStringLiteral("timer");
}

bool HomeForm::urgent() const {
    const std::optional<qint64> r = controller_ ? controller_->remainingSeconds() : std::nullopt;
    return r && *r <= kUrgentSeconds;
}

// Danger is tested first because its range lies inside the warning range: 60 gives danger, 61 and
// 300 give warning, 301 gives accent. A session without a limit stays at accent.
QString HomeForm::tone() const {
    const std::optional<qint64> r = controller_ ? controller_->remainingSeconds() : std::nullopt;
    if (r && *r <= kUrgentSeconds) return QStringLiteral("danger");
    if (r && *r <= kWarningSeconds) return QStringLiteral("warning");
    return QStringLiteral("accent");
}

bool HomeForm::hasBalance() const {
    return controller_ && controller_->state() && controller_->balance().has_value();
}

QString HomeForm::balanceText() const {
    const std::optional<qint64> b = controller_ ? controller_->balance() : std::nullopt;
    return b ? formatToman(*b) : QString();
}

QString HomeForm::topupLabel() const {
    const bool pending = controller_ && controller_->topup() && controller_->topup()->isPending();
    return pending ? texts::homeTopupPending : texts::homeTopup;
}

bool HomeForm::showWindows() const {
    return controller_ && !controller_->shell() && controller_->canEnterWindows();
}

// Counts all launch items, whatever the search and filter currently show.
QString HomeForm::libraryBadge() const { return faDigits(qint64(items_.size())); }

QString HomeForm::searchHint() const {
    const QString name = controller_ ? controller_->gamenetName().trimmed() : QString();
    return texts::librarySearchPrefix + (name.isEmpty() ? texts::librarySearchDefaultName : name) +
           QStringLiteral("…");
}

void HomeForm::askExit() {
    if (exitConfirm_) return;
    exitConfirm_ = true;
    emit exitChanged();
}

// Any answer closes the question before anything else happens, so a second click finds
// exitConfirm_ false and cannot log out twice.
void HomeForm::answerExit(bool yes) {
    if (!exitConfirm_) return;
    exitConfirm_ = false;
    emit exitChanged();
    if (!yes || !controller_) return;
    // Without the hub nobody ends the session: the customer must hear it, or they walk away
    // and keep being billed.
    if (!controller_->isOnline()) {
        emit errorToast(texts::homeOffline);
        return;
    }
    controller_->logout();
}

void HomeForm::dismissSteamPrompt() {
    if (steamDismissed_) return;
    steamDismissed_ = true;
    emit steamChanged();
}

void HomeForm::connectSteam() {
    if (steamBusy()) return;
    if (controller_) controller_->connectSteam();
    emit steamConnectRequested();
}

void HomeForm::enterWindows() {
    if (controller_) controller_->enterWindows();
}

// Allows one launch at a time: further calls are ignored until the controller reports back. Ids
// not in the current item list are ignored as well.
void HomeForm::launch(const QString& id) {
    if (launching_ || !controller_) return;
    const std::optional<LaunchItem> it = item(id);
    if (!it) return;
    launching_ = true;
    emit launchingChanged();
    // The answer may come after the form is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<HomeForm> self(this);
    // Launching ends on success and failure alike; only an error text leads to a toast.
    controller_->launch(*it, [self](std::optional<QString> error) {
        if (!self) return;
        self->launching_ = false;
        emit self->launchingChanged();
        if (error) emit self->errorToast(*error);
    });
}

void HomeForm::openDetails(const QString& id) {
    if (byId_.contains(id)) emit detailsRequested(id);
}

}  // namespace quillarene
