/*
 * Gathers what the dashboard page shows from the controller, the services and the art library, and
 * turns it into ready texts, tones and maps for QML. A run starts once the component is complete,
 * the page is shown and services are set; open() then starts the feeds and three timers, and
 * close() undoes this. Feeds and the one-second tick end in refresh(), which rebuilds the two
 * cached lists, games and hardware rows, and emits changed; nearly everything else is computed
 * when its property is read. News and art move on their own timers through an index and a tick
 * counter.
 */
#include "features/dashboard/dashboard_form.h"

#include <QMetaProperty>
#include <cmath>

#include "base/digits.h"
#include "core/catalogue/featured_games.h"
#include "features/dashboard/dashboard_texts.h"
#include "lan/models.h"
#include "lan/weather.h"

namespace quillarene {
namespace {

// The position is the accent number a slide carries. slide() and newsAccent() fold that number
// with a literal 6, so the array's length and those two places must change together.
constexpr std::array<QRgb, 6> kNewsAccents{0xFF7C5CFF, 0xFF22D3EE, 0xFFEC4899,
                                           0xFF34D399, 0xFFF59E0B, 0xFF6366F1};

// A field of a Steam status value, whatever form the controller hands it in (a map, an
// object or a gadget).
QVariant fieldOf(const QVariant& value, const char* name) {
    // The exact type test matters because canConvert also accepts other types that merely convert
    // to a map; those go on to the branches below.
    if (value.canConvert<QVariantMap>() && value.metaType().id() == QMetaType::QVariantMap)
        return value.toMap().value(QString::fromLatin1(name));
    // Must come before the gadget branch: an object pointer's meta type has a meta object too, but
    // its constData() is the address of the pointer, not of a gadget.
    if (QObject* object = value.value<QObject*>()) return object->property(name);
    if (const QMetaObject* meta = value.metaType().metaObject()) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0) return meta->property(index).readOnGadget(value.constData());
    }
    // An unknown field gives an invalid QVariant, which steamOf() reads as false or as no account.
    return {};
}

// Folds invalid, null and empty values into "absent", so that value_or() in steamCard() can put
// the general account label in place of an empty name.
std::optional<QString> textOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    const QString text = v.toString();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

// Reads by property name instead of typed getters, so any QObject can stand in as the source. A
// name the object lacks reads as false, and a null controller gives the default state, in which
// steamShown() is false and the card stays hidden.
DashboardSteam DashboardForm::steamOf(const QObject* c) {
    DashboardSteam s;
    if (!c) return s;
    const QVariant status = c->property("steamStatus");
    s.installed = fieldOf(status, "installed").toBool();
    s.running = fieldOf(status, "running").toBool();
    s.signedIn = fieldOf(status, "signedIn").toBool();
    s.account = textOf(fieldOf(status, "account"));
    s.restoring = c->property("steamRestoring").toBool();
    s.hasKey = c->property("hasVaultKey").toBool();
    s.savedHere = c->property("steamSaved").toBool();
    s.savedInCloud = c->property("steamCloudSaved").toBool();
    s.busy = c->property("steamBusy").toBool();
    return s;
}

namespace {

// Halves go away from zero: 2.5 gives "3". The digits are Latin; callers that want Persian ones
// pass the result through faDigits().
QString rounded(double v) { return QString::number(qint64(std::llround(v))); }

QVariantMap chip(const QString& icon, const QString& text, const QString& tone) {
    return {{"icon", icon}, {"text", text}, {"tone", tone}};
}

}  // namespace

// Fills both lists at once, so QML finds every featured game and hardware label before services or
// a controller are set.
DashboardForm::DashboardForm(QObject* parent) : QObject(parent) { refresh(); }

DashboardForm::~DashboardForm() { close(); }

// An explicitly set clock wins, then the controller's, then the system clock. Timers keep the
// clock they were created from until the next open(), while reads of now() follow a change at
// once.
Clock& DashboardForm::clock() const {
    if (clock_) return *clock_;
    if (controller_) return controller_->clock();
    return SystemClock::instance();
}

// No signal of the controller is connected here. What changes inside it, such as the weather, the
// name or the Steam state, reaches the page with the next clock tick, up to a second later while
// running.
void DashboardForm::setController(AgentController* controller) {
    if (controller == controller_) return;
    controller_ = controller;
    emit controllerChanged();
    refresh();
}

void DashboardForm::setServices(DashboardServices* services) {
    if (services == services_) return;
    // Closing has to happen while services_ still points to the old object, since close() stops
    // that object's monitor. updateRunning() below then opens a new run on the new services if the
    // page is shown.
    close();
    services_ = services;
    emit servicesChanged();
    updateRunning();
    refresh();
}

void DashboardForm::setArtLibrary(GameArtLibrary* art) {
    if (art == art_) return;
    art_ = art;
    emit artLibraryChanged();
    // artTick keeps its value, but its notify signal makes bindings on it run again and so fetch
    // artGame() with the new library's images.
    emit artChanged();
    refresh();
}

void DashboardForm::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    emit shownChanged();
    updateRunning();
}

// The derived wide flag shares this notification; it turns true at exactly 1050.
void DashboardForm::setPageWidth(qreal width) {
    if (width == pageWidth_) return;
    pageWidth_ = width;
    emit pageWidthChanged();
}

void DashboardForm::componentComplete() {
    complete_ = true;
    // Set even when no run follows, so the greeting has a valid time on a page that starts hidden
    // or without services.
    now_ = clock().now().toLocalTime();
    updateRunning();
}

void DashboardForm::updateRunning() {
    // Before completion the QML properties may still be arriving in any order; waiting for
    // complete_ keeps a half-configured page from starting its feeds.
    const bool run = complete_ && shown_ && services_;
    if (run == running_) return;
    if (run)
        open();
    else
        close();
}

// The order the page's state takes when it is set up: news, monitor, listeners, hardware,
// then its own timers.
void DashboardForm::open() {
    if (running_ || !services_) return;
    // Marked before any feed starts, so a call that comes back into updateRunning() during the
    // start finds the run already open and does not begin a second one.
    running_ = true;
    DashboardServices* services = services_;
    services->start();
    if (PerfMonitor* perf = services->perf()) {
        perf->start();
        // Each feed connection is kept in feeds_ so that close() can cut it; otherwise every hide
        // and show would add another refresh per signal.
        feeds_ << connect(perf, &PerfMonitor::changed, this, &DashboardForm::refresh);
    }
    if (NewsFeed* news = services->news()) {
        feeds_ << connect(news, &NewsFeed::changed, this, [this] {
            emit newsChanged();
            refresh();
        });
    }
    feeds_ << connect(services, &DashboardServices::hardwareChanged, this, &DashboardForm::refresh);
    // The guarded pointer lets the hardware callback arrive after the form is gone, when it does
    // nothing.
    QPointer<DashboardForm> self(this);
    services->loadHardware([self] {
        if (self) self->refresh();
    });

    // The time stood still while the page was hidden, so it is brought up to date here instead of
    // at the first tick a second later.
    now_ = clock().now().toLocalTime();
    clockTimer_ = clock().createTimer();
    connect(clockTimer_.get(), &Timer::timeout, this, [this] {
        now_ = clock().now().toLocalTime();
        refresh();
    });
    clockTimer_->start(kClockMs);
    newsTimer_ = clock().createTimer();
    connect(newsTimer_.get(), &Timer::timeout, this, &DashboardForm::newsTick);
    newsTimer_->start(kNewsMs);
    artTimer_ = clock().createTimer();
    connect(artTimer_.get(), &Timer::timeout, this, [this] {
        ++artTick_;
        emit artChanged();
    });
    artTimer_->start(kArtMs);
    emit runningChanged();
    // Picks up whatever the feeds already hold, including changes made before their signals were
    // connected.
    refresh();
}

// Does nothing when not running, so the destructor and setServices() may call it in any state. The
// news index and art tick are kept, and the next run goes on from them.
void DashboardForm::close() {
    if (!running_) return;
    running_ = false;
    for (auto* timer : {&clockTimer_, &newsTimer_, &artTimer_})
        if (*timer) {
            (*timer)->stop();
            // A tick may be what closes the page.
            timer->release()->deleteLater();
        }
    for (const QMetaObject::Connection& c : feeds_) disconnect(c);
    feeds_.clear();
    // services_ is a guarded pointer and may have turned null during the run, hence the test.
    if (services_ && services_->perf()) services_->perf()->stop();
    emit runningChanged();
}

// The lists are compared by content and replaced only on a difference, because a new list makes
// QML rebuild its delegates. The uptime row changes with its minutes, or its hours once past a
// day, so most one-second ticks leave the rows alone. changed goes out every time, since the
// values behind it are not cached.
void DashboardForm::refresh() {
    QVariantList games = buildTopGames();
    if (games != games_) {
        games_ = std::move(games);
        emit gamesChanged();
    }
    QVariantList rows = buildRows();
    if (rows != rows_) {
        rows_ = std::move(rows);
        emit rowsChanged();
    }
    emit changed();
}

void DashboardForm::newsTick() {
    const int n = slideCount();
    // Wraps to the first slide: with 5 slides, index 4 goes to 0. Taking the remainder of the
    // current count also brings the index back in range after the list has shrunk.
    newsIndex_ = n < 2 ? 0 : (newsIndex_ + 1) % n;
    emit newsChanged();
}

// Greeting and clock.

QString DashboardForm::greetingAt(int hour) {
    if (hour < 5) return texts::dashNight;
    if (hour < 12) return texts::dashMorning;
    if (hour < 17) return texts::dashNoon;
    if (hour < 20) return texts::dashEvening;
    return texts::dashNight;
}

QString DashboardForm::greeting() const {
    QString out = greetingAt(now_.time().hour());
    // The customer's name is added only when the controller has a state and the name is not empty.
    if (controller_ && controller_->state()) {
        const QString name = controller_->customerName();
        if (!name.isEmpty()) out += QStringLiteral("، ") + name;
    }
    return out;
}

QString DashboardForm::subtitle() const {
    const QString cafe = controller_ ? controller_->gamenetName() : QString();
    return (cafe.isEmpty() ? texts::dashDefaultCafe : cafe) + texts::dashSubtitleTail;
}

bool DashboardForm::hasWeather() const { return controller_ && controller_->weather(); }

WeatherFace DashboardForm::weather() const {
    if (!controller_) return {};
    const std::optional<WeatherInfo> info = controller_->weather();
    // The face depends on now_ as well as on the weather data, so it can change with the time
    // alone.
    return info ? WeatherFace::of(*info, now_) : WeatherFace{};
}

// Steam.

DashboardSteam DashboardForm::steamState() const {
    return steamSource_ ? steamSource_() : steamOf(controller_);
}

QString DashboardForm::steamStatusTone(const DashboardSteam& s) {
    if (s.restoring) return QStringLiteral("accentDeep");
    if (s.signedIn) return QStringLiteral("success");
    return QStringLiteral("warning");
}

// Restoring outranks signed in, in the same order as steamStatusTone(), so the colour and the
// words cannot disagree. The two "saved" chips exclude each other and the cloud one wins.
QVariantMap DashboardForm::steamCard() const {
    const DashboardSteam s = steamState();
    QVariantMap out;
    out["tone"] = steamStatusTone(s);
    if (s.restoring) {
        out["title"] = texts::dashSteamRestoring;
        out["subtitle"] = texts::dashSteamRestoringSub;
        out["icon"] = QStringLiteral("sync");
    } else if (s.signedIn) {
        out["title"] = texts::dashSteamSignedIn;
        out["subtitle"] = s.account.value_or(texts::dashSteamAccount);
        out["icon"] = QStringLiteral("check_circle");
    } else {
        out["title"] = texts::dashSteamOff;
        out["subtitle"] = s.running ? texts::dashSteamOpenSignedOut : texts::dashSteamSignInHint;
        out["icon"] = QStringLiteral("link_off");
    }
    QVariantList chips;
    if (s.savedInCloud)
        chips << chip(QStringLiteral("cloud_done"), texts::dashChipCloud,
                      QStringLiteral("accentDeep"));
    else if (s.savedHere)
        chips << chip(QStringLiteral("save"), texts::dashChipHere, QStringLiteral("accentDeep"));
    // Independent of the pair above: with a key and a cloud copy but nothing saved here, the card
    // shows both the cloud chip and this one.
    if (s.hasKey && !s.savedHere)
        chips << chip(QStringLiteral("cloud_off"), texts::dashChipNotSaved,
                      QStringLiteral("textDim"));
    out["chips"] = chips;
    out["showConnect"] = !s.signedIn && !s.restoring;
    out["connectEnabled"] = !s.busy;
    out["showSettings"] = s.hasKey;
    out["settingsLabel"] = s.savedHere ? texts::dashSteamManage : texts::dashSteamSecure;
    return out;
}

void DashboardForm::connectSteam() {
    // The busy test goes through steamState(), so a source set with setSteamSource() also decides
    // whether the call is made.
    if (!controller_ || steamState().busy) return;
    const QMetaObject* meta = controller_->metaObject();
    // The signature must be in Qt's normalized form, without spaces. Checking first makes a
    // controller without this method a silent no-op instead of a runtime warning.
    if (meta->indexOfMethod("connectSteam()") >= 0)
        QMetaObject::invokeMethod(controller_, "connectSteam");
}

// News.

int DashboardForm::slideCount() const {
    // Must choose its list the same way as slide(): newsTick() wraps by this count, and slide()
    // indexes with the result.
    if (services_ && services_->news()) return int(services_->news()->slides().size());
    return int(NewsFeed::houseSlides().size());
}

QVariantMap DashboardForm::slide() const {
    const QList<NewsSlide> slides =
        services_ && services_->news() ? services_->news()->slides() : NewsFeed::houseSlides();
    if (slides.isEmpty()) return {};
    // The remainder is needed because the feed may have delivered a shorter list since the last
    // tick moved the index.
    QVariantMap out = slides.at(newsIndex_ % slides.size()).toVariantMap();
    // The index is joined to the title so that two slides with the same title still have different
    // keys.
    out["key"] = QString::number(newsIndex_ % slides.size()) + "-" + out.value("title").toString();
    const int accent = out.value("accent").toInt();
    // C++ keeps the sign of a remainder, so 6 is added before the second one: accent -1 gives -1,
    // then 5; accent 7 gives 1. A missing accent reads as 0.
    out["accentColor"] = QColor::fromRgba(kNewsAccents[((accent % 6) + 6) % 6]);
    return out;
}

QColor DashboardForm::newsAccent() const {
    const int accent = slide().value("accent").toInt();
    return QColor::fromRgba(kNewsAccents[((accent % 6) + 6) % 6]);
}

// Art.

QVariantMap DashboardForm::artGame(int offset) const {
    const QList<FeaturedGame>& games = featuredGames();
    // Each tick moves a card 3 places round a cycle of 11: offset 0 shows 0, 3, 6, 9, then 1. As 3
    // and 11 share no factor, a card passes through all 11 before repeating, and cards with
    // different offsets below 11 never meet. The second remainder keeps the index inside a shorter
    // list.
    const FeaturedGame& g = games.at(artGameIndex(offset, artTick_) % games.size());
    QString image;
    if (art_)
        if (std::optional<QUrl> url = g.heroImage(*art_)) image = url->toString();
    return {{"appId", g.appId},
            {"key", QString::number(g.appId)},
            {"title", g.title},
            {"image", image},
            {"credit", QStringLiteral("Background: ") + g.title + QStringLiteral(" · ") +
                           g.studioLine() + QStringLiteral(" · ") + g.notice},
            {"notice", g.notice}};
}

// Live figures.

QList<double> DashboardForm::cpuHistory() const {
    return services_ && services_->perf() ? services_->perf()->cpuHistory() : QList<double>();
}
QList<double> DashboardForm::ramHistory() const {
    return services_ && services_->perf() ? services_->perf()->ramHistory() : QList<double>();
}
QList<double> DashboardForm::rxHistory() const {
    return services_ && services_->perf() ? services_->perf()->rxHistory() : QList<double>();
}

QString DashboardForm::cpuText() const {
    const QList<double> h = cpuHistory();
    // The last sample counts as the current load; without samples the pending mark is shown
    // instead of a false 0.
    return h.isEmpty() ? texts::dashPending : faDigits(rounded(h.last())) + QStringLiteral("٪");
}

QString DashboardForm::ramText() const {
    const QList<double> h = ramHistory();
    return h.isEmpty() ? texts::dashPending : faDigits(rounded(h.last())) + QStringLiteral("٪");
}

QString DashboardForm::netText() const {
    const PerfMonitor* perf = services_ ? services_->perf() : nullptr;
    // Without a monitor both rates read 0.0, not the pending mark used for CPU and RAM. The digits
    // stay Latin here.
    const double rx = perf ? perf->rxMbps() : 0, tx = perf ? perf->txMbps() : 0;
    return QStringLiteral("↓") + QString::number(rx, 'f', 1) + QStringLiteral("  ↑") +
           QString::number(tx, 'f', 1) + QStringLiteral(" Mb/s");
}

// Three cases are kept apart: no statistic yet shows the pending mark, a statistic without a time
// shows the "none" text, and a time shows its number. 75 ms gives the warning tone and a value of
// 0.3; the value reaches 1 at 250 ms and is not capped here.
QVariantMap DashboardForm::gauge(const std::optional<PingStat>& stat) {
    QString tone = QStringLiteral("textDim");
    if (stat && stat->ms) {
        const int ms = *stat->ms;
        tone = ms < 60    ? QStringLiteral("success")
               : ms < 150 ? QStringLiteral("warning")
                          : QStringLiteral("danger");
    }
    // Nothing sent counts as no loss, which also avoids dividing by zero. The tone uses the exact
    // figure and the text the rounded one, so 1 lost of 250 is 0.4: a warning tone beside a 0.
    const double loss = stat && stat->sent > 0 ? stat->lost * 100.0 / stat->sent : 0;
    const QString lossTone = loss <= 0  ? QStringLiteral("success")
                             : loss < 5 ? QStringLiteral("warning")
                                        : QStringLiteral("danger");
    QString number = texts::dashPending;
    if (stat) number = stat->ms ? faDigits(*stat->ms) : texts::dashNone;
    const QString lossText = stat ? texts::dashLoss + faDigits(rounded(loss)) + QStringLiteral("٪")
                                  : texts::dashLoss + texts::dashPending;
    return {{"tone", tone},         {"value", stat && stat->ms ? *stat->ms / 250.0 : 0.0},
            {"number", number},     {"loss", loss},
            {"lossTone", lossTone}, {"lossText", lossText}};
}

QVariantMap DashboardForm::gatewayGauge() const {
    return gauge(services_ && services_->perf() ? services_->perf()->gateway() : std::nullopt);
}

QVariantMap DashboardForm::internetGauge() const {
    return gauge(services_ && services_->perf() ? services_->perf()->internet() : std::nullopt);
}

// Shows the two largest units and drops the rest: 93784 s is 1 day and 2 hours, its 3 minutes left
// out. Below an hour minutes stand alone, so 59 s reads as 0 minutes.
QString DashboardForm::formatUptime(qint64 s) {
    const qint64 d = s / 86400, h = (s % 86400) / 3600, m = (s % 3600) / 60;
    if (d > 0)
        return faDigits(d) + QStringLiteral(" روز و ") + faDigits(h) + QStringLiteral(" ساعت");
    if (h < 1) return faDigits(m) + QStringLiteral(" دقیقه");
    return faDigits(h) + QStringLiteral(" ساعت و ") + faDigits(m) + QStringLiteral(" دقیقه");
}

// A value left unset means "not known yet", while the "none" text means the hardware was read and
// no such device was found. The cards rely on that difference.
QList<HardwareRow> DashboardForm::hardwareRowsFor(const std::optional<HardwareInfo>& info,
                                                  const std::optional<SystemSample>& sample) {
    std::optional<QString> cpu, gpu, ram, disk, os;
    // A first figure from the live sample, available before the hardware is read; 15900 MB shows
    // as 16 GB. The hardware reader's own figure replaces it below.
    if (sample && sample->ramMb > 0) ram = rounded(sample->ramMb / 1024.0) + " GB";
    if (info) {
        if (info->cpu) {
            cpu = *info->cpu;
            // 6 cores and 12 threads give "6C/12T"; with the thread count missing, the core count
            // is repeated.
            if (info->cores)
                *cpu += QStringLiteral(" · ") + QString::number(*info->cores) + "C/" +
                        QString::number(info->threads.value_or(*info->cores)) + "T";
        }
        gpu = info->gpus.isEmpty() ? texts::dashNone : info->gpus.join(QStringLiteral(" + "));
        if (info->ramGb) ram = rounded(*info->ramGb) + " GB";
        QStringList disks;
        for (const HardwareDisk& d : info->disks) disks << d.name + " " + rounded(d.sizeGb) + "GB";
        disk = disks.isEmpty() ? texts::dashNone : disks.join(QStringLiteral(" · "));
        os = info->os;
    }
    QList<HardwareRow> rows{{"developer_board", texts::dashCpu, cpu},
                            {"videogame_asset", texts::dashGpu, gpu},
                            {"sd_card", texts::dashRam, ram},
                            {"storage", texts::dashDisk, disk},
                            {"window", texts::dashWindows, os}};
    // The uptime row exists only once there is a sample, so the list grows from five rows to six.
    // The final false turns off left-to-right layout, as this text is Persian.
    if (sample) rows.append({"timer", texts::dashUptime, formatUptime(sample->up), false});
    return rows;
}

QList<HardwareRow> DashboardForm::hardwareRows() const {
    const PerfMonitor* perf = services_ ? services_->perf() : nullptr;
    return hardwareRowsFor(services_ ? services_->hardware() : std::nullopt,
                           perf ? perf->last() : std::nullopt);
}

QVariantList DashboardForm::buildRows() const {
    QVariantList out;
    for (const HardwareRow& r : hardwareRows())
        out.append(QVariantMap{{"icon", r.icon},
                               {"label", r.label},
                               {"value", r.value.value_or(texts::dashPending)},
                               {"ltr", r.ltr}});
    return out;
}

// Featured games.

QHash<qint64, LaunchItem> DashboardForm::installedMap(const QList<LaunchItem>& items) {
    QHash<qint64, LaunchItem> out;
    for (const LaunchItem& item : items)
        if (item.steamAppId) out.insert(*item.steamAppId, item);
    return out;
}

QHash<qint64, LaunchItem> DashboardForm::installedGames() const {
    // Only what the hub's policy admits: the launch list, never the raw Steam scan.
    if (itemSource_) return installedMap(itemSource_());
    return controller_ ? installedMap(controller_->launchItems()) : QHash<qint64, LaunchItem>();
}

QVariantList DashboardForm::buildTopGames() const {
    const QHash<qint64, LaunchItem> installed = installedGames();
    QVariantList out;
    const QList<FeaturedGame>& games = featuredGames();
    for (qsizetype i = 0; i < games.size(); ++i) {
        const FeaturedGame& g = games.at(i);
        QString image;
        if (art_)
            if (std::optional<QUrl> url = g.heroImage(*art_)) image = url->toString();
        const auto it = installed.constFind(g.appId);
        // Every featured game gets an entry whether installed or not, so an entry's position
        // equals the index launchGame() takes: the tile with rank 3 is index 2. Games that are not
        // installed carry an empty itemId.
        out.append(QVariantMap{{"rank", int(i + 1)},
                               {"rankText", QStringLiteral("#") + faDigits(int(i + 1))},
                               {"appId", g.appId},
                               {"title", g.title},
                               {"studio", g.studioLine()},
                               {"notice", g.notice},
                               {"image", image},
                               {"installed", it != installed.constEnd()},
                               {"itemId", it != installed.constEnd() ? it->id : QString()}});
    }
    return out;
}

bool DashboardForm::launchGame(int index) {
    const QList<FeaturedGame>& games = featuredGames();
    // The index comes from QML, so it is checked before at(), which requires a valid position.
    if (index < 0 || index >= games.size()) return false;
    // Looked up again at the tap: the policy may have changed since the strip was built.
    const QHash<qint64, LaunchItem> installed = installedGames();
    const auto it = installed.constFind(games.at(index).appId);
    if (it == installed.constEnd()) return false;
    // Nothing is started here; the signal's receiver does the launch, and true means that the
    // request was sent.
    emit launchRequested(it->id);
    return true;
}

}  // namespace quillarene
