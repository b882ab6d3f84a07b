/*
 * Turns one launch item and its library entry into the values a detail page shows. The setters
 * lead to resolve, which finds the item and hands it to show; show clears the previous page, and
 * requestDetail takes the cached detail and asks the library for a fresh one. The getters work out
 * their results from item_, info_, detail_ and selected_ at each call, so the changed signal is
 * what makes bindings read them again. The media getters share the slot numbering of DetailMedia,
 * where a trailer takes slot 0.
 */
#include "features/game_detail/game_detail_form.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>

#include "base/digits.h"
#include "core/cloud/endpoints.h"
#include "features/common/markup_text.h"
#include "features/game_detail/detail_texts.h"

namespace quillarene {

// Leaves 28 pixels on each side within fixed limits. A 1000 x 700 window gives 944 x 644 and is
// not compact; a width of 900 gives 844, which is. Below 616 the page keeps its 560 and the margin
// shrinks.
DetailLayout DetailLayout::forWindow(double windowWidth, double windowHeight) {
    DetailLayout l;
    l.width = std::clamp(windowWidth - 56, 560.0, 1300.0);
    l.height = std::clamp(windowHeight - 56, 440.0, 780.0);
    l.compact = l.width < 900;
    return l;
}

QString requirementLabel(const QString& label) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("os"), texts::reqOs},
        {QStringLiteral("processor"), texts::reqProcessor},
        {QStringLiteral("memory"), texts::reqMemory},
        {QStringLiteral("graphics"), texts::reqGraphics},
        {QStringLiteral("directx"), texts::reqDirectX},
        {QStringLiteral("storage"), texts::reqStorage},
        {QStringLiteral("sound card"), texts::reqSoundCard},
        {QStringLiteral("network"), texts::reqNetwork},
        {QStringLiteral("additional notes"), texts::reqNotes},
    };
    // The key is trimmed and lower-cased, so " Memory " is found; an unknown label comes back
    // exactly as it was given.
    return table.value(label.trimmed().toLower(), label);
}

QStringList ratingStars(double average) {
    QStringList stars;
    for (int i = 0; i < 5; ++i) {
        // What remains of the average at this star. For 3.6 the remainders are 3.6, 2.6, 1.6, 0.6
        // and -0.4: three full, one half, one outline. For 3.8 the fourth has 0.8 and is full.
        const double left = average - i;
        stars << (left >= 0.75   ? QStringLiteral("full")
                  : left >= 0.25 ? QStringLiteral("half")
                                 : QStringLiteral("outline"));
    }
    return stars;
}

QString ratingText(double average) {
    // QString::number writes a point whatever the locale, so the replace can look for it and put
    // in the Arabic decimal separator.
    return faDigits(QString::number(average, 'f', 1)).replace(u'.', QChar(0x066B));
}

DetailMedia DetailMedia::of(int screenshots, bool hasTrailer, int selected) {
    DetailMedia m;
    // Without screenshots one slot remains, which the form fills with hero art, so slotCount is at
    // least 1 and the clamp below has a valid range.
    m.imageSlots = screenshots > 0 ? screenshots : 1;
    m.slotCount = m.imageSlots + (hasTrailer ? 1 : 0);
    m.shown = std::clamp(selected, 0, m.slotCount - 1);
    m.showTrailer = hasTrailer && m.shown == 0;
    // The trailer shifts the pictures by one: with three screenshots and a trailer there are four
    // slots, and slot 2 shows picture 1. On the trailer itself this is -1.
    m.imageIndex = hasTrailer ? m.shown - 1 : m.shown;
    return m;
}

GameDetailForm::GameDetailForm(QObject* parent) : QObject(parent) {}

GameDetailForm::~GameDetailForm() = default;

void GameDetailForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    controller_ = controller;
    emit inputsChanged();
    resolve();
}

void GameDetailForm::setGameInfo(GameInfoLibrary* library) {
    if (library_ == library) return;
    library_ = library;
    emit inputsChanged();
    if (item_ && requestedFor_.isEmpty()) {
        // A page shown before its library: ask now.
        requestDetail();
        emit changed();
        return;
    }
    resolve();
}

void GameDetailForm::setArtLibrary(ArtSlideSource* art) {
    if (art_ == art) return;
    art_ = art;
    emit inputsChanged();
    emit changed();
}

void GameDetailForm::setItemId(const QString& id) {
    if (itemId_ == id) return;
    itemId_ = id;
    emit inputsChanged();
    resolve();
}

void GameDetailForm::setWindowWidth(double w) {
    if (windowWidth_ == w) return;
    windowWidth_ = w;
    emit layoutChanged();
    // requirementsSideBySide also asks compact, which DetailLayout derives from the width alone;
    // the height setter therefore needs only layoutChanged.
    emit changed();
}

void GameDetailForm::setWindowHeight(double h) {
    if (windowHeight_ == h) return;
    windowHeight_ = h;
    emit layoutChanged();
}

// Finds the item by id in the controller's launch list, its entry in the library, and starts
// the page on them. Only a new item (or a library that arrives late) starts it again.
void GameDetailForm::resolve() {
    // The setters may come in any order: nothing happens until both the id and the controller are
    // there.
    if (itemId_.isEmpty() || !controller_) return;
    GameInfoLibrary* library = library_ ? library_.data() : controller_->gameInfo();
    // requestDetail reads library_, so the controller's library has to be stored here, not just
    // used for the lookup.
    if (!library_ && library) library_ = library;
    for (const LaunchItem& candidate : controller_->launchItems()) {
        if (candidate.id != itemId_) continue;
        // An item on show counts as the same only once its detail was requested. Until then
        // another call runs show again and can pick up an entry the library has gained.
        const bool same = item_ && item_->id == candidate.id && !requestedFor_.isEmpty();
        if (same) return;
        show(candidate, library ? library->infoFor(candidate) : std::nullopt);
        return;
    }
}

void GameDetailForm::show(const LaunchItem& item, const std::optional<GameInfo>& info) {
    item_ = item;
    info_ = info;
    // All state of the previous page goes before requestDetail runs, since that sets detail_,
    // loading_ and requestedFor_ anew.
    detail_.reset();
    loading_ = false;
    selected_ = 0;
    requestedFor_.clear();
    delete requestContext_;
    // requestDetail may return without making a new context; null then says that no request is
    // open.
    requestContext_ = nullptr;
    requestDetail();
    emit changed();
}

void GameDetailForm::requestDetail() {
    if (!info_ || !library_) return;
    // An entry without a slug is marked "-", because an empty requestedFor_ means that nothing was
    // requested yet.
    requestedFor_ = info_->slug.isEmpty() ? QStringLiteral("-") : info_->slug;
    detail_ = library_->cachedDetail(info_->slug);
    // Set before the library is called, so a callback that ran inside that call would still leave
    // it false.
    loading_ = true;
    // Answers for an earlier page (or after this one is gone) die with their context.
    requestContext_ = new QObject(this);
    QPointer<QObject> context(requestContext_);
    library_->detail(*info_, requestContext_,
                     [this, context](const GameInfoLibrary::DetailResult& result) {
                         if (!context) return;
                         // A failed or empty answer keeps the cached detail on the page.
                         if (result.ok() && result.value()) detail_ = result.value();
                         loading_ = false;
                         emit changed();
                     });
}

bool GameDetailForm::requirementsSideBySide() const {
    return detail_ && !detail_->minimum.isEmpty() && !detail_->recommended.isEmpty() && !compact();
}

QString GameDetailForm::title() const {
    if (info_ && !info_->title.isEmpty()) return info_->title;
    return itemName();
}

QString GameDetailForm::description() const {
    // The catalogue's descriptions may come as HTML; only their words are shown.
    const QString text =
        info_ && info_->description ? textWithoutMarkup(*info_->description) : QString();
    return text.isEmpty() ? texts::detailNoDescription : text;
}

ImageHosts GameDetailForm::hosts() const {
    if (art_) return art_->hosts();
    ImageHosts h;
    h.apiBase = Endpoints::apiBase();
    return h;
}

// With an art source, addresses it has no image for are left out, so the result can be shorter
// than the input and its indexes need not match. Without one the addresses pass through unchanged.
QVariantList GameDetailForm::sources(const QStringList& urls) const {
    QVariantList out;
    for (const QString& url : urls) {
        if (art_) {
            if (const auto source = art_->imageFor(url)) out << source->toString();
        } else {
            out << url;
        }
    }
    return out;
}

// Skips screenshots that give no usable address. media, mainImageUrls and thumbs all count in this
// list rather than in info_->screenshots, which keeps their indexes in step.
QStringList GameDetailForm::screenshotUrls() const {
    QStringList out;
    if (!info_) return out;
    const QString base = hosts().apiBase;
    for (const QString& shot : info_->screenshots)
        if (const auto url = mediaUrlFor(base, shot)) out << *url;
    return out;
}

QStringList GameDetailForm::heroList() const {
    if (!item_) return {};
    const ImageHosts h = hosts();
    std::optional<QString> firstShot;
    std::optional<QString> cover;
    if (info_) {
        if (!info_->screenshots.isEmpty()) firstShot = info_->screenshots.first();
        cover = info_->coverImageUrl;
    }
    return heroArtUrls(*item_, h, firstShot, cover);
}

QString GameDetailForm::itemIcon() const {
    // The file is looked up on disk at each call, so an icon deleted since gives an empty string
    // instead of a broken address.
    if (!item_ || !item_->iconFile || item_->iconFile->isEmpty() ||
        !QFileInfo::exists(*item_->iconFile))
        return {};
    return QUrl::fromLocalFile(*item_->iconFile).toString();
}

QVariantList GameDetailForm::coverUrls() const {
    if (!item_) return {};
    return sources(item_->coverUrls(hosts(), info_ ? info_->coverImageUrl : std::nullopt));
}

QVariantList GameDetailForm::heroUrls() const { return sources(heroList()); }

// The order is fixed: rating, adult mark, then genres. Only the rating carries a bare value beside
// its text.
QVariantList GameDetailForm::tags() const {
    QVariantList out;
    if (!info_) return out;
    if (info_->criticRating)
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("rating")},
                           {QStringLiteral("value"), *info_->criticRating},
                           {QStringLiteral("text"), faDigits(*info_->criticRating)}};
    if (info_->adultContent)
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("adult")},
                           {QStringLiteral("text"), texts::detailAdult}};
    for (const QString& genre : info_->genres)
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("genre")},
                           {QStringLiteral("text"), genre}};
    return out;
}

QVariantList GameDetailForm::facts() const {
    QVariantList out;
    auto add = [&out](const QString& label, const QString& value) {
        out << QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    if (info_) {
        if (info_->developer) add(texts::detailDeveloper, *info_->developer);
        // Compares the optionals themselves: a publisher equal to the developer is left out, while
        // one without a known developer is listed.
        if (info_->publisher && info_->publisher != info_->developer)
            add(texts::detailPublisher, *info_->publisher);
        if (const auto year = info_->releaseYear()) add(texts::detailReleaseYear, faDigits(*year));
    }
    // Needs only the item, so this fact appears even without a library entry.
    if (item_) add(texts::detailInstalledFrom, item_->storeLabel());
    return out;
}

bool GameDetailForm::showLoadingRow() const {
    // A cached detail with a trailer or requirements hides the row while the fresh request still
    // runs.
    return loading_ && !hasTrailer() && !hasRequirements();
}

std::optional<GameTrailer> GameDetailForm::trailer() const {
    return detail_ ? detail_->trailer : std::nullopt;
}

QString GameDetailForm::trailerSource() const {
    const auto t = trailer();
    return t ? t->source() : QString();
}

QString GameDetailForm::trailerName() const {
    const auto t = trailer();
    return t ? t->name : QString();
}

QString GameDetailForm::trailerPoster() const {
    const auto t = trailer();
    if (!t || !t->poster) return {};
    // The art source may drop the poster, so the list can be empty even though the trailer has
    // one.
    const QVariantList s = sources({*t->poster});
    return s.isEmpty() ? QString() : s.first().toString();
}

QVariantList GameDetailForm::posterFallbackUrls() const {
    const QStringList shots = screenshotUrls();
    return shots.isEmpty() ? heroUrls() : sources({shots.first()});
}

DetailMedia GameDetailForm::media() const {
    return DetailMedia::of(static_cast<int>(screenshotUrls().size()), hasTrailer(), selected_);
}

QVariantList GameDetailForm::mainImageUrls() const {
    const QStringList shots = screenshotUrls();
    if (shots.isEmpty()) return heroUrls();
    // On the trailer slot imageIndex is -1, and the clamp turns that into the first screenshot.
    const int k = std::clamp(imageIndex(), 0, static_cast<int>(shots.size()) - 1);
    return sources({shots[k]});
}

QString GameDetailForm::mediaKey() const {
    // The prefixes keep a trailer's key from ever equalling a picture's, so switching between them
    // always changes the key.
    if (showTrailer()) return QStringLiteral("trailer:") + trailerSource();
    return QStringLiteral("shot:") + QString::number(imageIndex());
}

QVariantMap GameDetailForm::mediaSlide() const {
    return {{QStringLiteral("key"), mediaKey()}, {QStringLiteral("urls"), mainImageUrls()}};
}

QVariantList GameDetailForm::thumbs() const {
    const DetailMedia m = media();
    const QStringList shots = screenshotUrls();
    const bool withTrailer = hasTrailer();
    QVariantList out;
    for (int i = 0; i < m.slotCount; ++i) {
        QVariantList urls;
        const bool isTrailer = withTrailer && i == 0;
        if (isTrailer) {
            urls = trailerPosterUrls();
        } else if (shots.isEmpty()) {
            urls = heroUrls();
        } else {
            // Slot to screenshot: with a trailer and two shots, slot 1 takes shot 0 and slot 2
            // takes shot 1.
            urls = sources({shots[withTrailer ? i - 1 : i]});
        }
        out << QVariantMap{{QStringLiteral("index"), i},
                           {QStringLiteral("trailer"), isTrailer},
                           {QStringLiteral("urls"), urls},
                           {QStringLiteral("selected"), i == m.shown}};
    }
    return out;
}

QString GameDetailForm::ratingTextValue() const {
    // Relies on hasUserRating being true only when detail_ and its ratingAvg are set, as both are
    // read unchecked; stars does the same.
    return hasUserRating() ? ratingText(*detail_->ratingAvg) : QString();
}

QString GameDetailForm::ratingCountText() const {
    if (!detail_ || detail_->ratingCount <= 0) return {};
    // detailVotes begins with a space, so the two join without a separator.
    return faDigits(detail_->ratingCount) + texts::detailVotes;
}

QStringList GameDetailForm::stars() const {
    return hasUserRating() ? ratingStars(*detail_->ratingAvg) : QStringList();
}

namespace {

QVariantList rowsOf(const QList<ReqRow>& rows) {
    QVariantList out;
    for (const ReqRow& row : rows)
        out << QVariantMap{{QStringLiteral("label"),
                            row.label.isEmpty() ? QString() : requirementLabel(row.label)},
                           {QStringLiteral("value"), row.value}};
    return out;
}

}  // namespace

QVariantList GameDetailForm::minimumRows() const {
    return detail_ ? rowsOf(detail_->minimum) : QVariantList();
}

QVariantList GameDetailForm::recommendedRows() const {
    return detail_ ? rowsOf(detail_->recommended) : QVariantList();
}

QVariantList GameDetailForm::trailerPosterUrls() const {
    QVariantList urls;
    const QString poster = trailerPoster();
    if (!poster.isEmpty()) urls << poster;
    // The list form of << appends the fallbacks one by one after the poster, so they stay in order
    // of preference and are not nested.
    urls << posterFallbackUrls();
    return urls;
}

QVariantMap GameDetailForm::trailerJson() const {
    const auto t = trailer();
    return t ? t->toJson().toJsonObject().toVariantMap() : QVariantMap();
}

// Gives the addresses as they are, where posterFallbackUrls makes the same choice but passes them
// through sources.
QStringList GameDetailForm::trailerFallbackPosters() const {
    const QStringList shots = screenshotUrls();
    return shots.isEmpty() ? heroList() : QStringList{shots.first()};
}

// Copies the page's fixed texts into members; QString shares its data, so the characters are not
// duplicated.
DetailText::DetailText(QObject* parent)
    : QObject(parent),
      close_(texts::detailClose),
      launch_(texts::detailLaunch),
      loading_(texts::detailLoading),
      about_(texts::detailAbout),
      requirements_(texts::detailRequirements),
      source_(texts::detailSource),
      minimum_(texts::detailMinimum),
      recommended_(texts::detailRecommended),
      unknownLetter_(texts::detailUnknownLetter) {}

void GameDetailForm::select(int slot) {
    if (slot == selected_) return;
    // Stored unchecked, since media clamps it on reading: with three slots, 9 shows the last one.
    selected_ = slot;
    emit changed();
}

void GameDetailForm::launch() {
    // Only announces the item's id; starting it is up to whoever listens. Without an item nothing
    // is emitted.
    if (item_) emit launchRequested(item_->id);
}

}  // namespace quillarene
