/*
 * Fetches three public lists from the cloud, turns them into slides and mixes in the built-in
 * ones. refresh() opens a numbered Round and sends three requests that share it; each answer fills
 * its slot, and the last one to arrive calls finish(), which parses the round and replaces
 * fetched_. The mixing happens when slides are read, so fetched_ holds cloud slides only. start()
 * repeats the refresh on a timer, and after dispose() no result is applied any more.
 */
#include "core/catalogue/news_feed.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <array>

#include "core/cloud/bounded_exchange.h"
#include "core/cloud/endpoints.h"

namespace quillarene {
namespace {

const QString kDefaultStoryTitle = QStringLiteral("استوری کوییلارین");
const QString kDefaultBannerTitle = QStringLiteral("کوییلارین");

// The texts are UTF-8 literals. House slides have no picture and take their badge from the kind.
NewsSlide house(NewsKind kind, int accent, const char* title, const char* text) {
    return {kind,   QString::fromUtf8(title), QString::fromUtf8(text), std::nullopt,
            accent, newsKindLabel(kind)};
}

// A text with something besides blanks, cleaned; nothing otherwise.
std::optional<QString> cleanedText(const QJsonValue& value, int limit) {
    if (!value.isString()) return std::nullopt;
    // A string of blanks comes back as an empty text, not as nothing, so a caller that needs a
    // real title has to test for both.
    return NewsFeed::clean(value.toString(), limit);
}

QList<NewsSlide> parseArticles(const QString& base, const QJsonDocument& doc) {
    QList<NewsSlide> out;
    if (!doc.isObject()) return out;
    const QJsonValue items = doc.object().value(QStringLiteral("items"));
    if (!items.isArray()) return out;
    for (const QJsonValue& element : items.toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject item = element.toObject();
        const std::optional<QString> title = cleanedText(item.value(QStringLiteral("title")), 90);
        // The title is the one member an article cannot do without; a missing excerpt or picture
        // only leaves its place empty.
        if (!title || title->isEmpty()) continue;
        const QJsonValue type = item.value(QStringLiteral("type"));
        // A missing or unknown type stays an article, so a new type on the cloud's side still
        // gives a slide.
        NewsKind kind = NewsKind::article;
        if (type == QJsonValue(QStringLiteral("NEWS")))
            kind = NewsKind::news;
        else if (type == QJsonValue(QStringLiteral("REVIEW")))
            kind = NewsKind::review;
        out.append({kind, *title,
                    cleanedText(item.value(QStringLiteral("excerpt")), 150).value_or(QString()),
                    NewsFeed::mediaAddress(item.value(QStringLiteral("coverImageUrl")), base), 2,
                    newsKindLabel(kind)});
    }
    return out;
}

QList<NewsSlide> parseStories(const QString& base, const QJsonDocument& doc) {
    QList<NewsSlide> out;
    if (!doc.isArray()) return out;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject()) continue;
        const QJsonObject story = element.toObject();
        const QJsonValue slides = story.value(QStringLiteral("slides"));
        if (!slides.isArray()) continue;
        const QString storyTitle =
            cleanedText(story.value(QStringLiteral("title")), 60).value_or(kDefaultStoryTitle);
        for (const QJsonValue& slideValue : slides.toArray()) {
            if (!slideValue.isObject()) continue;
            const QJsonObject slide = slideValue.toObject();
            // One story can give several slides, one for each picture; other media types are
            // passed over.
            if (slide.value(QStringLiteral("mediaType")) != QJsonValue(QStringLiteral("IMAGE")))
                continue;
            const std::optional<QString> image =
                NewsFeed::mediaAddress(slide.value(QStringLiteral("mediaUrl")), base);
            const QString caption =
                cleanedText(slide.value(QStringLiteral("caption")), 120).value_or(QString());
            if (!image && caption.isEmpty()) continue;
            // A caption becomes the headline with the story's title beneath it. Without a caption
            // the story's title moves up and the text stays empty.
            const bool captioned = !caption.isEmpty();
            out.append({NewsKind::story, captioned ? caption : storyTitle,
                        captioned ? storyTitle : QString(), image, 5,
                        newsKindLabel(NewsKind::story)});
        }
    }
    return out;
}

QList<NewsSlide> parseBanners(const QString& base, const QJsonDocument& doc) {
    QList<NewsSlide> out;
    if (!doc.isArray()) return out;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject()) continue;
        const QJsonObject banner = element.toObject();
        const std::optional<QString> image =
            NewsFeed::mediaAddress(banner.value(QStringLiteral("imageUrl")), base);
        // A banner is shown for its picture, so one without a usable address is dropped even when
        // it has a title.
        if (!image) continue;
        std::optional<QString> title = cleanedText(banner.value(QStringLiteral("title")), 70);
        // An empty title is turned into none here, so that value_or() below puts the default in
        // its place.
        if (title && title->isEmpty()) title.reset();
        out.append({NewsKind::ad, title.value_or(kDefaultBannerTitle), QString(), image, 1,
                    newsKindLabel(NewsKind::ad)});
    }
    return out;
}

}  // namespace

QString newsKindLabel(NewsKind kind) {
    switch (kind) {
        case NewsKind::ad:
            return QStringLiteral("تبلیغ");
        case NewsKind::news:
            return QStringLiteral("خبر");
        case NewsKind::article:
            return QStringLiteral("مقاله");
        case NewsKind::review:
            return QStringLiteral("نقد");
        case NewsKind::story:
            return QStringLiteral("استوری");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new kind lacks a label.
    return {};
}

QVariantMap NewsSlide::toVariantMap() const {
    // The kind goes out as its position in the enum, from 0 for ad to 4 for story, so reordering
    // NewsKind changes the numbers the screens receive.
    return {{QStringLiteral("kind"), static_cast<int>(kind)},
            {QStringLiteral("title"), title},
            {QStringLiteral("text"), text},
            {QStringLiteral("imageUrl"), imageUrl.value_or(QString())},
            {QStringLiteral("accent"), accent},
            {QStringLiteral("badge"), badge}};
}

// The three answers of one refresh.
struct NewsFeed::Round {
    // Compared with applied_ in finish() to tell a late round from a newer one.
    quint64 number = 0;
    // Kept with the round so that "/uploads/" paths are resolved on the same base the requests
    // went to.
    QString base;
    // Counts failed answers as well as good ones and has to match the number of get() calls in
    // refresh().
    int pending = 3;
    // In the order content, stories, banners. A slot stays empty when its request failed or its
    // answer could not be read.
    std::array<std::optional<QJsonDocument>, 3> answers;
    std::function<void()> done;
};

NewsFeed::NewsFeed(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), http_(new QNetworkAccessManager(this)) {}

NewsFeed::~NewsFeed() = default;

const QList<NewsSlide>& NewsFeed::houseSlides() {
    static const QList<NewsSlide> slides{
        house(NewsKind::ad, 0, "کوییلارین؛ گیم‌نت هوشمند",
              "زمان، اعتبار و بازی‌هایت همه در یک جا"),
        house(NewsKind::ad, 1, "شارژ آنلاین بدون صف",
              "از همین صفحه اعتبارت را شارژ کن و بازی را ادامه بده"),
        house(NewsKind::article, 2, "بازی‌های Steam خودت را بیاور",
              "با حساب Steam خودت وارد شو؛ بعد از پایان نشست همه‌چیز "
              "پاک "
              "می‌شود"),
        house(NewsKind::ad, 3, "هم‌صحبت کوییلارین",
              "در حین بازی با هم‌صحبت کوییلارین گفت‌وگو کن"),
        house(
            NewsKind::ad, 4, "کوییلارین روی گوشی",
            "با گوشی وارد شو و زمان باقی‌مانده‌ات را همیشه "
            "ببین"),
        house(NewsKind::ad, 5, "رویدادها و جایزه‌ها",
              "از مسابقه‌های گیم‌نت و جایزه‌هایش زودتر از همه "
              "باخبر "
              "شو"),
    };
    return slides;
}

QString NewsFeed::clean(const QString& text, int limit) {
    QString out = text.simplified();
    if (out.size() <= limit) return out;
    // One unit is reserved for the ellipsis: with limit 10, a text of 12 keeps 9 units and ends up
    // 10 long. It gets shorter when a pair would be split or the cut falls after a blank.
    qsizetype keep = limit - 1;
    // Half of a surrogate pair on its own is not a character.
    if (keep > 0 && out.at(keep - 1).isHighSurrogate()) --keep;
    out.truncate(keep);
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
    return out + QStringLiteral("…");
}

std::optional<QString> NewsFeed::mediaAddress(const QJsonValue& value, const QString& base) {
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    // The base is put in front as it is, so it must not end in a slash.
    if (text.startsWith(QLatin1String("/uploads/"))) return base + text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return text;
}

// A failed list leaves its slides out of this result and does not hold back the other two.
QList<NewsSlide> NewsFeed::parse(const QString& base, const std::optional<QJsonDocument>& content,
                                 const std::optional<QJsonDocument>& stories,
                                 const std::optional<QJsonDocument>& banners) {
    QList<NewsSlide> out;
    if (content) out += parseArticles(base, *content);
    if (stories) out += parseStories(base, *stories);
    if (banners) out += parseBanners(base, *banners);
    return out;
}

QList<NewsSlide> NewsFeed::mix(const QList<NewsSlide>& fetched) {
    const QList<NewsSlide>& house = houseSlides();
    if (fetched.isEmpty()) return house;
    QList<NewsSlide> out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < fetched.size(); ++i) {
        out.append(fetched.at(i));
        // A house slide follows every second fetched one while any are left. Five fetched give f f
        // h f f h f and then the other four house slides, 11 in all; from 14 fetched on, the cut
        // leaves 14 fetched and 6 house slides.
        if ((i + 1) % 2 == 0 && used < house.size()) out.append(house.at(used++));
    }
    for (; used < house.size(); ++used) out.append(house.at(used));
    if (out.size() > kMaxSlides) out.resize(kMaxSlides);
    return out;
}

QVariantList NewsFeed::slidesValue() const {
    QVariantList out;
    for (const NewsSlide& slide : slides()) out.append(slide.toVariantMap());
    return out;
}

void NewsFeed::start() {
    if (disposed_) return;
    if (timer_) {
        timer_->stop();
        // Deleted later and not at once, so a start() that comes from the timer's own timeout does
        // not destroy the object that is still signalling.
        timer_.release()->deleteLater();
    }
    refresh();
    timer_ = clock_.createTimer();
    connect(timer_.get(), &Timer::timeout, this, [this] { refresh(); });
    timer_->start(kPeriodMs);
}

void NewsFeed::refresh(std::function<void()> done) {
    if (disposed_) {
        if (done) done();
        return;
    }
    // Shared by the three answer handlers and freed with the last of them.
    auto round = std::make_shared<Round>();
    // Numbers begin at 1, which leaves 0 in applied_ to mean that nothing has been applied.
    round->number = ++started_;
    round->done = std::move(done);
    const QString base = round->base = Endpoints::apiBase();
    get(base + QStringLiteral("/content?take=10"), round, 0);
    get(base + QStringLiteral("/stories"), round, 1);
    get(base + QStringLiteral("/promo-banners"), round, 2);
}

void NewsFeed::get(const QString& url, std::shared_ptr<Round> round, int slot) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("accept", "application/json");
    BoundedExchange exchange;
    exchange.deadlineMs = kRequestTimeoutMs;
    exchange.maxBytes = kMaxAnswerBytes;
    sendBounded(
        *http_, clock_, request, exchange, this, [this, round, slot](const BoundedAnswer& answer) {
            // Any other status, a 204 included, leaves the slot empty.
            if (answer.status == 200) {
                QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                const QString text = decoder.decode(answer.body);
                // A body with invalid UTF-8 is dropped whole instead of being shown with
                // replacement characters.
                if (!decoder.hasError()) {
                    QJsonParseError error;
                    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
                    if (error.error == QJsonParseError::NoError) round->answers[slot] = doc;
                }
            }
            // Counted down after failures too; otherwise one lost answer would keep finish(), and
            // with it done, from ever running.
            if (--round->pending == 0) finish(round);
        });
}

void NewsFeed::finish(const std::shared_ptr<Round>& round) {
    // A refresh started earlier may end later; it must not hide a newer result.
    if (!disposed_ && round->number > applied_) {
        QList<NewsSlide> parsed =
            parse(round->base, round->answers[0], round->answers[1], round->answers[2]);
        // An empty result changes nothing: the slides shown before stay, and as applied_ is not
        // raised, an earlier round still under way may yet deliver.
        if (!parsed.isEmpty()) {
            applied_ = round->number;
            fetched_ = std::move(parsed);
            emit changed();
        }
    }
    if (round->done) round->done();
}

void NewsFeed::dispose() {
    if (disposed_) return;
    // Has to come before the aborts below, whose handlers reach finish() and must find the flag
    // set. Each round's done still runs.
    disposed_ = true;
    if (timer_) {
        timer_->stop();
        timer_.release()->deleteLater();
    }
    // Aborting runs each reply's finished handler, which now drops the answer.
    const QList<QNetworkReply*> replies = http_->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies)
        if (reply->isRunning()) reply->abort();
    disconnect(this, &NewsFeed::changed, nullptr, nullptr);
}

}  // namespace quillarene
