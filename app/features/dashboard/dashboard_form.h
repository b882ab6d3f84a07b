#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "core/catalogue/game_art_library.h"
#include "core/controller/controller.h"
#include "core/network/network_probe.h"
#include "core/pc/hardware_reader.h"
#include "core/pc/system_stats.h"
#include "features/dashboard/dashboard_services.h"
#include "features/dashboard/dashboard_texts.h"
#include "game_share/library/launch_item.h"
#include "ui/cards/weather_face.h"

namespace quillarene {

// What the dashboard's Steam card reads of the controller.
struct DashboardSteam {
    bool installed = false;
    bool running = false;
    bool signedIn = false;
    std::optional<QString> account;
    bool restoring = false;
    bool hasKey = false;
    bool savedHere = false;
    bool savedInCloud = false;
    bool busy = false;
};

// One line of the hardware card; an absent value shows as "…".
struct HardwareRow {
    QString icon;
    QString label;
    std::optional<QString> value;
    bool ltr = true;
    bool operator==(const HardwareRow&) const = default;
};

// The dashboard page's state: greeting, Steam card, news slider, art cycle, live figures,
// hardware rows and the featured games strip. It runs the page's feeds while shown: the news
// refetch and the performance monitor on showing, the monitor stopped on hiding; hardware is
// read once per run by the services.
class DashboardForm : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(quillarene::DashboardServices* services READ services WRITE setServices NOTIFY
                   servicesChanged)
    Q_PROPERTY(quillarene::GameArtLibrary* artLibrary READ artLibrary WRITE setArtLibrary NOTIFY
                   artLibraryChanged)
    // True while the page is on screen; the feeds run only then.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY pageWidthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY pageWidthChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

    Q_PROPERTY(QDateTime now READ now NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool hasWeather READ hasWeather NOTIFY changed)
    Q_PROPERTY(quillarene::WeatherFace weather READ weather NOTIFY changed)

    Q_PROPERTY(bool steamShown READ steamShown NOTIFY changed)
    Q_PROPERTY(QVariantMap steam READ steamCard NOTIFY changed)

    Q_PROPERTY(int newsIndex READ newsIndex NOTIFY newsChanged)
    Q_PROPERTY(int slideCount READ slideCount NOTIFY newsChanged)
    Q_PROPERTY(QVariantMap slide READ slide NOTIFY newsChanged)
    Q_PROPERTY(QColor newsAccent READ newsAccent NOTIFY newsChanged)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY newsChanged)
    Q_PROPERTY(int activeDot READ activeDot NOTIFY newsChanged)

    Q_PROPERTY(int artTick READ artTick NOTIFY artChanged)

    Q_PROPERTY(QList<double> cpuHistory READ cpuHistory NOTIFY changed)
    Q_PROPERTY(QList<double> ramHistory READ ramHistory NOTIFY changed)
    Q_PROPERTY(QList<double> rxHistory READ rxHistory NOTIFY changed)
    Q_PROPERTY(QString cpuText READ cpuText NOTIFY changed)
    Q_PROPERTY(QString ramText READ ramText NOTIFY changed)
    Q_PROPERTY(QString netText READ netText NOTIFY changed)
    Q_PROPERTY(QVariantMap gatewayGauge READ gatewayGauge NOTIFY changed)
    Q_PROPERTY(QVariantMap internetGauge READ internetGauge NOTIFY changed)
    Q_PROPERTY(QVariantList hardwareRows READ hardwareRowsValue NOTIFY rowsChanged)

    // Renewed only when their content changes, so the strip and the rows keep their delegates.
    Q_PROPERTY(QVariantList topGames READ topGames NOTIFY gamesChanged)

public:
    static constexpr qreal kWideFrom = 1050;
    static constexpr qint64 kClockMs = 1000;
    static constexpr qint64 kNewsMs = 8000;
    static constexpr qint64 kArtMs = 45000;

    explicit DashboardForm(QObject* parent = nullptr);
    ~DashboardForm() override;

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);
    DashboardServices* services() const { return services_; }
    void setServices(DashboardServices* services);
    GameArtLibrary* artLibrary() const { return art_; }
    void setArtLibrary(GameArtLibrary* art);
    bool shown() const { return shown_; }
    void setShown(bool shown);
    qreal pageWidth() const { return pageWidth_; }
    void setPageWidth(qreal width);
    bool wide() const { return pageWidth_ >= kWideFrom; }
    bool running() const { return running_; }
    // The clock for the page's timers (the controller's when not set).
    void setClock(Clock* clock) { clock_ = clock; }
    // Where the Steam card reads from; the controller's Steam properties by default.
    void setSteamSource(std::function<DashboardSteam()> source) {
        steamSource_ = std::move(source);
        refresh();
    }
    // The items the hub's policy admits; the controller's launch list by default.
    void setItemSource(std::function<QList<LaunchItem>()> source) {
        itemSource_ = std::move(source);
        refresh();
    }

    QDateTime now() const { return now_; }
    QString greeting() const;
    QString subtitle() const;
    bool hasWeather() const;
    WeatherFace weather() const;

    DashboardSteam steamState() const;
    bool steamShown() const { return steamState().installed; }
    QVariantMap steamCard() const;

    int newsIndex() const { return newsIndex_; }
    int slideCount() const;
    QVariantMap slide() const;
    QColor newsAccent() const;
    int dotCount() const { return std::min(slideCount(), 12); }
    int activeDot() const { return dotCount() ? newsIndex_ % dotCount() : 0; }

    int artTick() const { return artTick_; }
    // The featured game an art card of this offset shows now: appId, title, image, credit,
    // notice.
    Q_INVOKABLE QVariantMap artGame(int offset) const;
    static int artGameIndex(int offset, int tick) { return (offset + 3 * tick) % 11; }

    QList<double> cpuHistory() const;
    QList<double> ramHistory() const;
    QList<double> rxHistory() const;
    QString cpuText() const;
    QString ramText() const;
    QString netText() const;
    QVariantMap gatewayGauge() const;
    QVariantMap internetGauge() const;
    QList<HardwareRow> hardwareRows() const;
    QVariantList hardwareRowsValue() const { return rows_; }

    // The items of the featured games installed here and admitted, by Steam app id (a later
    // item of the same id wins).
    QHash<qint64, LaunchItem> installedGames() const;
    QVariantList topGames() const { return games_; }
    // Starts featured game `index` when it is installed and admitted now: emits launchRequested
    // with its item's id. False when it cannot be started.
    Q_INVOKABLE bool launchGame(int index);
    Q_INVOKABLE void connectSteam();

    static QString greetingAt(int hour);
    static QString formatUptime(qint64 seconds);
    static QVariantMap gauge(const std::optional<PingStat>& stat);
    static QList<HardwareRow> hardwareRowsFor(const std::optional<HardwareInfo>& info,
                                              const std::optional<SystemSample>& sample);
    static QHash<qint64, LaunchItem> installedMap(const QList<LaunchItem>& items);
    static QString steamStatusTone(const DashboardSteam& s);
    // The Steam fields of a controller (its status as a map, an object or a gadget).
    static DashboardSteam steamOf(const QObject* controller);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void controllerChanged();
    void servicesChanged();
    void artLibraryChanged();
    void shownChanged();
    void pageWidthChanged();
    void runningChanged();
    void changed();
    void newsChanged();
    void artChanged();
    void gamesChanged();
    void rowsChanged();
    void launchRequested(const QString& itemId);

private:
    Clock& clock() const;
    void updateRunning();
    void open();
    void close();
    void refresh();
    void newsTick();
    QVariantList buildTopGames() const;
    QVariantList buildRows() const;

    QPointer<AgentController> controller_;
    QPointer<DashboardServices> services_;
    QPointer<GameArtLibrary> art_;
    Clock* clock_ = nullptr;
    std::function<DashboardSteam()> steamSource_;
    std::function<QList<LaunchItem>()> itemSource_;
    bool complete_ = false;
    bool shown_ = true;
    bool running_ = false;
    qreal pageWidth_ = 0;
    QDateTime now_;
    int newsIndex_ = 0;
    int artTick_ = 0;
    std::unique_ptr<Timer> clockTimer_;
    std::unique_ptr<Timer> newsTimer_;
    std::unique_ptr<Timer> artTimer_;
    QList<QMetaObject::Connection> feeds_;
    QVariantList games_;
    QVariantList rows_;
};

// The dashboard's fixed texts, as QML reads them (`DashboardText.topGames`).
class DashboardText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString newsLabel MEMBER newsLabel_ CONSTANT)
    Q_PROPERTY(QString noWeather MEMBER noWeather_ CONSTANT)
    Q_PROPERTY(QString topGames MEMBER topGames_ CONSTANT)
    Q_PROPERTY(QString topGamesNote MEMBER topGamesNote_ CONSTANT)
    Q_PROPERTY(QString installed MEMBER installed_ CONSTANT)
    Q_PROPERTY(QString toLibrary MEMBER toLibrary_ CONSTANT)
    Q_PROPERTY(QString steamTitle MEMBER steamTitle_ CONSTANT)
    Q_PROPERTY(QString connect MEMBER connect_ CONSTANT)
    Q_PROPERTY(QString perfTitle MEMBER perfTitle_ CONSTANT)
    Q_PROPERTY(QString cpu MEMBER cpu_ CONSTANT)
    Q_PROPERTY(QString ram MEMBER ram_ CONSTANT)
    Q_PROPERTY(QString net MEMBER net_ CONSTANT)
    Q_PROPERTY(QString pingTitle MEMBER pingTitle_ CONSTANT)
    Q_PROPERTY(QString gateway MEMBER gateway_ CONSTANT)
    Q_PROPERTY(QString internet MEMBER internet_ CONSTANT)
    Q_PROPERTY(QString ms MEMBER ms_ CONSTANT)
    Q_PROPERTY(QString hardwareTitle MEMBER hardwareTitle_ CONSTANT)
public:
    explicit DashboardText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString newsLabel_ = texts::dashNewsLabel;
    QString noWeather_ = texts::dashNoWeather;
    QString topGames_ = texts::dashTopGames;
    QString topGamesNote_ = texts::dashTopGamesNote;
    QString installed_ = texts::dashInstalled;
    QString toLibrary_ = texts::dashToLibrary;
    QString steamTitle_ = QStringLiteral("Steam");
    QString connect_ = texts::dashSteamConnect;
    QString perfTitle_ = texts::dashPerfTitle;
    QString cpu_ = texts::dashCpu;
    QString ram_ = texts::dashRam;
    QString net_ = texts::dashNet;
    QString pingTitle_ = texts::dashPingTitle;
    QString gateway_ = texts::dashGateway;
    QString internet_ = texts::dashInternet;
    QString ms_ = texts::dashMs;
    QString hardwareTitle_ = texts::dashHardwareTitle;
};

}  // namespace quillarene
