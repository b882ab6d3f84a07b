#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

#include "core/catalogue/game_art_library.h"
#include "core/controller/controller.h"
#include "features/home/home_texts.h"
#include "features/library/game_info_source.h"
#include "features/library/library_info.h"
#include "features/library/library_rows.h"
#include "features/library/library_view.h"
#include "game_share/library/launch_item.h"

namespace quillarene {

class Timer;

// The home's pages, in the tab bar's order (QML reads `HomePage.Library`).
namespace home_page {
Q_NAMESPACE
QML_NAMED_ELEMENT(HomePage)
enum class HomePage { Dashboard, Library, Settings };
Q_ENUM_NS(HomePage)
}  // namespace home_page

using home_page::HomePage;

// The home screen's state while it is shown: the page, the library's filter and search, the
// exit question, the Steam prompt, the session pill, the hero's rotation and hover pin, and
// the launch of an item. It lives as long as the home screen; the next home screen starts
// again on the dashboard.
class HomeForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(quillarene::GameArtLibrary* artLibrary READ artLibrary WRITE setArtLibrary NOTIFY
                   controllerChanged)
    Q_PROPERTY(quillarene::LibraryInfoSource* infoSource READ infoSource WRITE setInfoSource NOTIFY
                   controllerChanged)
    Q_PROPERTY(quillarene::home_page::HomePage page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(quillarene::library_filter::LibraryFilter filter READ filter WRITE setFilter NOTIFY
                   libraryChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY libraryChanged)
    Q_PROPERTY(double libraryWidth READ libraryWidth WRITE setLibraryWidth NOTIFY libraryChanged)
    Q_PROPERTY(bool exitConfirm READ exitConfirm NOTIFY exitChanged)
    Q_PROPERTY(bool steamPromptShown READ steamPromptShown NOTIFY steamChanged)
    Q_PROPERTY(bool steamBusy READ steamBusy NOTIFY steamChanged)
    Q_PROPERTY(bool launching READ launching NOTIFY launchingChanged)

    // The top bar.
    Q_PROPERTY(QString customer READ customer NOTIFY sessionChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY sessionChanged)
    Q_PROPERTY(QString timeIcon READ timeIcon NOTIFY sessionChanged)
    // "danger", "warning" or "accent".
    Q_PROPERTY(QString tone READ tone NOTIFY sessionChanged)
    Q_PROPERTY(bool urgent READ urgent NOTIFY sessionChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY sessionChanged)
    Q_PROPERTY(bool showTopup READ hasBalance NOTIFY sessionChanged)
    Q_PROPERTY(bool showExit READ hasBalance NOTIFY sessionChanged)
    Q_PROPERTY(QString topupLabel READ topupLabel NOTIFY sessionChanged)
    Q_PROPERTY(bool showWindows READ showWindows NOTIFY sessionChanged)
    Q_PROPERTY(QString libraryBadge READ libraryBadge NOTIFY itemsChanged)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged)

    // The library page.
    Q_PROPERTY(quillarene::LibraryRows* rows READ rows CONSTANT)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY libraryChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY sessionChanged)
    Q_PROPERTY(int columns READ columns NOTIFY libraryChanged)
    Q_PROPERTY(bool heroShown READ heroShown NOTIFY heroChanged)
    Q_PROPERTY(QString heroId READ heroId NOTIFY heroChanged)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY heroChanged)
    Q_PROPERTY(QString heroName READ heroName NOTIFY heroChanged)
    Q_PROPERTY(QStringList heroUrls READ heroUrls NOTIFY heroChanged)
    Q_PROPERTY(QString heroLine READ heroLine NOTIFY heroChanged)
    Q_PROPERTY(QString heroDescription READ heroDescription NOTIFY heroChanged)
    Q_PROPERTY(int heroRating READ heroRating NOTIFY heroChanged)
    Q_PROPERTY(QStringList heroGenres READ heroGenres NOTIFY heroChanged)
    Q_PROPERTY(bool heroAdult READ heroAdult NOTIFY heroChanged)
    Q_PROPERTY(bool heroHasInfo READ heroHasInfo NOTIFY heroChanged)
    Q_PROPERTY(QString heroIcon READ heroIcon NOTIFY heroChanged)
    Q_PROPERTY(int heroIndex READ heroIndex NOTIFY heroChanged)
    Q_PROPERTY(QString hoveredId READ hoveredId NOTIFY heroChanged)
public:
    static constexpr qint64 kHeroMs = 9000;
    static constexpr qint64 kReleaseMs = 6000;
    static constexpr int kCardWidth = 184;
    static constexpr int kCardGap = 20;

    explicit HomeForm(QObject* parent = nullptr);
    ~HomeForm() override;

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);
    GameArtLibrary* artLibrary() const { return art_; }
    void setArtLibrary(GameArtLibrary* art);
    LibraryInfoSource* infoSource() const { return info_; }
    void setInfoSource(LibraryInfoSource* source);

    HomePage page() const { return page_; }
    void setPage(HomePage page);
    LibraryFilter filter() const { return filter_; }
    void setFilter(LibraryFilter filter);
    QString search() const { return search_; }
    void setSearch(const QString& text);
    double libraryWidth() const { return width_; }
    void setLibraryWidth(double width);
    bool exitConfirm() const { return exitConfirm_; }
    bool steamPromptShown() const;
    bool steamBusy() const { return controller_ && controller_->steamBusy(); }
    bool launching() const { return launching_; }

    QString customer() const;
    QString timeText() const;
    QString timeIcon() const;
    QString tone() const;
    bool urgent() const;
    QString balanceText() const;
    bool hasBalance() const;
    QString topupLabel() const;
    bool showWindows() const;
    QString libraryBadge() const;
    bool hasItems() const { return !items_.isEmpty(); }

    LibraryRows* rows() const { return rows_.get(); }
    bool nothingFound() const { return nothingFound_; }
    QString searchHint() const;
    int columns() const;
    bool heroShown() const { return heroShown_; }
    QString heroId() const { return hero_ ? hero_->id : QString(); }
    QString heroTitle() const;
    QString heroName() const { return hero_ ? hero_->name : QString(); }
    QStringList heroUrls() const;
    QString heroLine() const { return libraryHeroLine(heroInfo_); }
    QString heroDescription() const;
    int heroRating() const;
    QStringList heroGenres() const;
    bool heroAdult() const { return heroInfo_ && heroInfo_->adult; }
    bool heroHasInfo() const { return heroInfo_.has_value(); }
    QString heroIcon() const;
    int heroIndex() const { return heroIndex_; }
    QString hoveredId() const { return hovered_ ? hovered_->id : QString(); }

    Q_INVOKABLE void askExit();
    // "بله" ends the session through the hub, or says that the hub cannot hear; "خیر" only
    // closes the question.
    Q_INVOKABLE void answerExit(bool yes);
    Q_INVOKABLE void dismissSteamPrompt();
    Q_INVOKABLE void connectSteam();
    Q_INVOKABLE void enterWindows();
    // Starts the item; a second launch while one waits for the controller is ignored.
    Q_INVOKABLE void launch(const QString& id);
    Q_INVOKABLE void launchHero() { launch(heroId()); }
    // The pointer is over a card (an id) or has left it (empty).
    Q_INVOKABLE void hover(const QString& id);
    Q_INVOKABLE void openDetails(const QString& id);
    // A card's record by its key (the rows' "keys"); empty for a key no row holds.
    Q_INVOKABLE QVariantMap cardFor(const QString& key) const { return cardsByKey_.value(key); }

    // The launch list as the page reads it.
    const QList<LaunchItem>& items() const { return items_; }
    std::optional<LaunchItem> item(const QString& id) const;

signals:
    void controllerChanged();
    void pageChanged();
    void libraryChanged();
    void exitChanged();
    void steamChanged();
    void launchingChanged();
    void sessionChanged();
    void itemsChanged();
    void heroChanged();
    // An error for the customer, shown as an error toast.
    void errorToast(const QString& text);
    // The customer asked for an item's details or to sign in to Steam.
    void detailsRequested(const QString& id);
    void steamConnectRequested();

private:
    std::optional<LibraryInfo> infoOf(const LaunchItem& item) const;
    void reloadItems();
    void reloadCards();
    void rebuild();
    void updateHero();
    void heroTick();
    ImageHosts hosts() const;
    QVariantMap card(const LaunchItem& item, const std::optional<LibraryInfo>& info) const;
    // The card of an item as a row holds it: its key and its record.
    struct Card {
        QString key;
        QVariantMap record;
    };
    Card keyedCard(const LaunchItem& item, const std::optional<LibraryInfo>& info);

    QPointer<AgentController> controller_;
    QPointer<GameArtLibrary> art_;
    QPointer<LibraryInfoSource> info_;
    QList<QMetaObject::Connection> watch_;
    std::unique_ptr<GameInfoSource> ownInfo_;  // over the controller's library
    std::unique_ptr<LibraryRows> rows_;
    std::unique_ptr<Timer> heroTimer_;
    std::unique_ptr<Timer> releaseTimer_;

    HomePage page_ = HomePage::Dashboard;
    LibraryFilter filter_ = LibraryFilter::All;
    QString search_;
    double width_ = 0;
    bool exitConfirm_ = false;
    bool steamDismissed_ = false;
    bool launching_ = false;
    bool nothingFound_ = false;

    QList<LaunchItem> items_;
    QList<LaunchItem> recent_;
    // Per item of the list, what the search reads and the card it shows; made when the items,
    // the catalogue or the art hosts change, so a keystroke only filters.
    QList<LibraryEntry> entries_;
    QList<Card> cards_;
    QList<Card> recentCards_;
    QHash<QString, QVariantMap> cardsByKey_;
    QHash<QString, LaunchItem> byId_;
    QList<LaunchItem> heroItems_;
    std::optional<LaunchItem> hovered_;
    std::optional<LaunchItem> hero_;
    std::optional<LibraryInfo> heroInfo_;
    bool heroShown_ = false;
    int heroIndex_ = 0;
};

// The home's and its library's fixed texts, as QML reads them (`HomeText.music`).
class HomeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString music MEMBER music_ CONSTANT)
    Q_PROPERTY(QString windows MEMBER windows_ CONSTANT)
    Q_PROPERTY(QString exit MEMBER exit_ CONSTANT)
    Q_PROPERTY(QString exitQuestion MEMBER exitQuestion_ CONSTANT)
    Q_PROPERTY(QString yes MEMBER yes_ CONSTANT)
    Q_PROPERTY(QString no MEMBER no_ CONSTANT)
    Q_PROPERTY(QString tabDashboard MEMBER tabDashboard_ CONSTANT)
    Q_PROPERTY(QString tabLibrary MEMBER tabLibrary_ CONSTANT)
    Q_PROPERTY(QString tabSettings MEMBER tabSettings_ CONSTANT)
    Q_PROPERTY(QString steamPrompt MEMBER steamPrompt_ CONSTANT)
    Q_PROPERTY(QString steamConnect MEMBER steamConnect_ CONSTANT)
    Q_PROPERTY(QString steamLater MEMBER steamLater_ CONSTANT)
    Q_PROPERTY(QString notFound MEMBER notFound_ CONSTANT)
    Q_PROPERTY(QString filterAll MEMBER filterAll_ CONSTANT)
    Q_PROPERTY(QString filterGames MEMBER filterGames_ CONSTANT)
    Q_PROPERTY(QString filterApps MEMBER filterApps_ CONSTANT)
    Q_PROPERTY(QString adult MEMBER adult_ CONSTANT)
    Q_PROPERTY(QString play MEMBER play_ CONSTANT)
    Q_PROPERTY(QString moreInfo MEMBER moreInfo_ CONSTANT)
    Q_PROPERTY(QString playTip MEMBER playTip_ CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle_ CONSTANT)
    Q_PROPERTY(QString emptyHint MEMBER emptyHint_ CONSTANT)
    Q_PROPERTY(QString emptyBack MEMBER emptyBack_ CONSTANT)
public:
    explicit HomeText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString music_ = texts::homeMusic;
    QString windows_ = texts::homeWindows;
    QString exit_ = texts::homeExit;
    QString exitQuestion_ = texts::homeExitQuestion;
    QString yes_ = texts::homeYes;
    QString no_ = texts::homeNo;
    QString tabDashboard_ = texts::homeTabDashboard;
    QString tabLibrary_ = texts::homeTabLibrary;
    QString tabSettings_ = texts::homeTabSettings;
    QString steamPrompt_ = texts::homeSteamPrompt;
    QString steamConnect_ = texts::homeSteamConnect;
    QString steamLater_ = texts::homeSteamLater;
    QString notFound_ = texts::libraryNotFound;
    QString filterAll_ = texts::libraryAll;
    QString filterGames_ = texts::libraryGames;
    QString filterApps_ = texts::libraryApps;
    QString adult_ = texts::libraryAdult;
    QString play_ = texts::libraryPlay;
    QString moreInfo_ = texts::libraryMoreInfo;
    QString playTip_ = texts::libraryPlayTip;
    QString emptyTitle_ = texts::libraryEmptyTitle;
    QString emptyHint_ = texts::libraryEmptyHint;
    QString emptyBack_ = texts::libraryEmptyBack;
};

}  // namespace quillarene
