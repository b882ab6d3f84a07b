#pragma once

#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "base/clock.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quillarene {

enum class NewsKind { ad, news, article, review, story };

// The Persian label on a slide's chip.
QString newsKindLabel(NewsKind kind);

// One slide of the dashboard's news slider.
struct NewsSlide {
    NewsKind kind = NewsKind::article;
    QString title;
    QString text;  // may be empty
    std::optional<QString> imageUrl;
    int accent = 0;  // index into the dashboard's accent colours
    QString badge;

    // Keys kind, title, text, imageUrl ("" when none), accent, badge, for the screens.
    QVariantMap toVariantMap() const;
    bool operator==(const NewsSlide&) const = default;
};

// The cloud's latest articles, story images and promotional banners as slides, mixed with six
// built-in slides that also stand in while the cloud cannot be reached. Talks to the cloud with
// a network manager of its own and sends no token.
class NewsFeed : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList slides READ slidesValue NOTIFY changed)
public:
    static constexpr qint64 kPeriodMs = 1'200'000;
    static constexpr int kRequestTimeoutMs = 12'000;
    // An answer past this is dropped as a failure, so a runaway server cannot fill memory.
    static constexpr qint64 kMaxAnswerBytes = 2 * 1024 * 1024;
    static constexpr int kMaxSlides = 20;

    explicit NewsFeed(Clock& clock = SystemClock::instance(), QObject* parent = nullptr);
    ~NewsFeed() override;

    // Restarts the period and fetches at once.
    Q_INVOKABLE void start();
    // Never fails; done (if given) runs once the three answers are in, also when the result is
    // dropped.
    void refresh(std::function<void()> done = {});
    // The fetched slides with the house slides mixed in; never empty.
    QList<NewsSlide> slides() const { return mix(fetched_); }
    QVariantList slidesValue() const;
    const QList<NewsSlide>& fetched() const { return fetched_; }
    // Later answers are dropped, the timer and the network manager go, listeners are let go.
    Q_INVOKABLE void dispose();
    bool disposed() const { return disposed_; }
    bool timerRunning() const { return timer_ != nullptr; }

    static const QList<NewsSlide>& houseSlides();
    // Runs of white space made one blank, trimmed, and cut to limit code units with "…"; a cut
    // never splits a surrogate pair.
    static QString clean(const QString& text, int limit);
    // The address of an image value: "/uploads/..." on base, or a full http(s) address.
    static std::optional<QString> mediaAddress(const QJsonValue& value, const QString& base);
    // Articles, then story images, then banners; an absent answer gives nothing.
    static QList<NewsSlide> parse(const QString& base, const std::optional<QJsonDocument>& content,
                                  const std::optional<QJsonDocument>& stories,
                                  const std::optional<QJsonDocument>& banners);
    static QList<NewsSlide> mix(const QList<NewsSlide>& fetched);

signals:
    void changed();

private:
    struct Round;
    void get(const QString& url, std::shared_ptr<Round> round, int slot);
    void finish(const std::shared_ptr<Round>& round);

    Clock& clock_;
    QNetworkAccessManager* http_;
    std::unique_ptr<Timer> timer_;
    QList<NewsSlide> fetched_;
    bool disposed_ = false;
    quint64 started_ = 0;  // refreshes started so far
    quint64 applied_ = 0;  // the number of the refresh whose result is shown, 0 for none
};

}  // namespace quillarene
