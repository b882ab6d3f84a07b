#include "music/cover_cache.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "base/clock.h"

namespace quillarene {
namespace {

// CSS HSL; grey gets the hue 0.
struct Hsl {
    double h, s, l;
};

Hsl toHsl(double r, double g, double b) {
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d <= 0) return {0, 0, l};
    const double s = (l == 0 || l == 1) ? 0 : d / (1 - std::abs(2 * l - 1));
    double h;
    if (mx == r)
        h = std::fmod((g - b) / d, 6.0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
    return {h, s, l};
}

QColor fromHsl(const Hsl& c) {
    const double chroma = (1 - std::abs(2 * c.l - 1)) * c.s;
    const double hp = c.h / 60;
    const double x = chroma * (1 - std::abs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = chroma, g = x;
    else if (hp < 2)
        r = x, g = chroma;
    else if (hp < 3)
        g = chroma, b = x;
    else if (hp < 4)
        g = x, b = chroma;
    else if (hp < 5)
        r = x, b = chroma;
    else
        r = chroma, b = x;
    const double m = c.l - chroma / 2;
    auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(float(clamp01(r + m)), float(clamp01(g + m)), float(clamp01(b + m)),
                            1.0f);
}

}  // namespace

std::optional<QColor> coverAccentColor(const QByteArray& body) {
    QImage frame;
    {
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize full = reader.size();
        if (full.isValid() && full.width() > 0 && full.height() > 0) {
            const int h = std::max(1, int(std::lround(24.0 * full.height() / full.width())));
            reader.setScaledSize(QSize(24, h));
        }
        frame = reader.read();
        if (frame.isNull()) return std::nullopt;
        if (frame.width() != 24) {
            // A format that cannot scale while decoding.
            frame = frame.scaledToWidth(24, Qt::SmoothTransformation);
        }
    }
    frame = frame.convertToFormat(QImage::Format_RGBA8888);
    double sw = 0, sr = 0, sg = 0, sb = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* row = frame.constScanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            const uchar* p = row + 4 * x;
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0, a = p[3] / 255.0;
            if (a < 0.5) continue;
            const double w = (std::max({r, g, b}) - std::min({r, g, b})) + 0.04;
            sw += w;
            sr += w * r;
            sg += w * g;
            sb += w * b;
        }
    }
    if (!(sw > 0)) return std::nullopt;
    Hsl hsl = toHsl(sr / sw, sg / sw, sb / sw);
    hsl.s = std::clamp(hsl.s, 0.45, 0.95);
    hsl.l = std::clamp(hsl.l, 0.42, 0.62);
    return fromHsl(hsl);
}

struct CoverCache::Waiter {
    bool hasContext;
    QPointer<QObject> context;
    Callback done;
};

struct CoverCache::Load {
    std::vector<Waiter> waiters;
};

CoverCache::CoverCache(Clock& clock, QNetworkAccessManager* http,
                       std::optional<QSslConfiguration> tls, QObject* parent)
    : QObject(parent),
      clock_(clock),
      http_(http ? http : new QNetworkAccessManager(this)),
      tls_(std::move(tls)) {}

CoverCache::~CoverCache() = default;

void CoverCache::get(const QString& url, QObject* context, Callback done) {
    Waiter waiter{context != nullptr, context, std::move(done)};
    if (!url.startsWith(QLatin1String("https://"))) {
        if (waiter.done) waiter.done(std::nullopt);
        return;
    }
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& e) { return e.first == url; });
    if (it != entries_.end()) {
        auto entry = std::move(*it);
        entries_.erase(it);
        entries_.push_back(std::move(entry));
        const Answer answer = entries_.back().second;
        if (waiter.done) waiter.done(answer);
        return;
    }
    if (const auto load = inFlight_.value(url)) {
        load->waiters.push_back(std::move(waiter));
        return;
    }
    auto load = std::make_shared<Load>();
    load->waiters.push_back(std::move(waiter));
    inFlight_.insert(url, load);
    start(url);
}

CoverCache::Answer CoverCache::peek(const std::optional<QString>& url) const {
    if (!url) return std::nullopt;
    for (const auto& [key, answer] : entries_)
        if (key == *url) return answer;
    return std::nullopt;
}

QStringList CoverCache::keys() const {
    QStringList out;
    for (const auto& entry : entries_) out.append(entry.first);
    return out;
}

void CoverCache::start(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) {
        // Answered on the next turn, like any other load.
        QMetaObject::invokeMethod(
            this, [this, url] { finish(url, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    if (tls_) request.setSslConfiguration(*tls_);
    // Our own deadline covers the whole exchange; Qt's transfer time-out only sees idle time.
    request.setTransferTimeout(0);
    QNetworkReply* reply = http_->get(request);
    // Qt reads no further ahead than this, so a body over the limit is cut off near it.
    reply->setReadBufferSize(32 * 1024);

    struct State {
        QByteArray body;
        bool failed = false;
    };
    auto state = std::make_shared<State>();
    Timer* deadline = clock_.createTimer().release();
    deadline->setParent(reply);
    deadline->setSingleShot(true);
    auto fail = [reply, state] {
        if (state->failed) return;
        state->failed = true;
        reply->abort();
    };
    connect(deadline, &Timer::timeout, reply, fail);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, fail] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 n = length.toLongLong(&ok);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (ok && n > kMaxBytes && status == 200) fail();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state, fail] {
        if (state->failed) return;
        state->body += reply->read(kMaxBytes + 1 - state->body.size());
        if (state->body.size() > kMaxBytes) fail();
    });
    QPointer<CoverCache> self(this);
    connect(reply, &QNetworkReply::finished, this, [self, reply, deadline, state, url] {
        deadline->stop();
        reply->deleteLater();
        if (!self) return;
        Answer answer;
        if (!state->failed && reply->error() == QNetworkReply::NoError &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
            state->body += reply->read(kMaxBytes + 1 - state->body.size());
            if (!state->body.isEmpty() && state->body.size() <= kMaxBytes) {
                if (const auto accent = coverAccentColor(state->body))
                    answer = CoverInfo{state->body, *accent};
            }
        }
        self->finish(url, answer);
    });
    deadline->start(kTimeoutMs);
}

void CoverCache::finish(const QString& url, const Answer& answer) {
    const std::shared_ptr<Load> load = inFlight_.take(url);
    entries_.emplace_back(url, answer);
    while (entries_.size() > std::size_t(kMaxEntries)) entries_.erase(entries_.begin());
    emit loaded(url);
    if (!load) return;
    for (Waiter& w : load->waiters) {
        if (w.hasContext && !w.context) continue;
        if (w.done) w.done(answer);
    }
}

}  // namespace quillarene
