#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "features/music_views/music_view_parts.h"
#include "music/agent_music.h"

namespace quillarene {

// The music panel's own state: the tab, the query with its debounce, the chosen source and
// category, and the last results. Everything else is read from the music service; each
// control is one call of the queue controller. Only the newest catalogue request is shown.
class MusicPanelForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentMusic* music READ music WRITE setMusic NOTIFY musicChanged)
    Q_PROPERTY(Tab tab READ tab WRITE chooseTab NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // -1 for every source, else the MusicSource value.
    Q_PROPERTY(int selectedSource READ selectedSource NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList sourceChips READ sourceChips NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY changed)
    Q_PROPERTY(bool showCategories READ showCategories NOTIFY changed)
    Q_PROPERTY(QString errorLines READ errorLines NOTIFY changed)
    // "spinner", "noResults", "start" or "list".
    Q_PROPERTY(QString resultsState READ resultsState NOTIFY changed)
    Q_PROPERTY(QVariantList resultRows READ resultRows NOTIFY changed)
    Q_PROPERTY(QVariantList queueRows READ queueRows NOTIFY changed)
    Q_PROPERTY(int upcomingCount READ upcomingCount NOTIFY changed)
    Q_PROPERTY(QString upcomingText READ upcomingText NOTIFY changed)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY changed)
    Q_PROPERTY(QString volumePercent READ volumePercent NOTIFY changed)
    // The panel's height, and what of its header and footer fits in it (musicPanelFit):
    // "full", "noFooter", "noVolume" or "compact".
    Q_PROPERTY(double panelHeight READ panelHeight WRITE setPanelHeight NOTIFY fitChanged)
    Q_PROPERTY(QString fit READ fitName NOTIFY fitChanged)
    // The floating confirmation, for 1400 ms after a play or an add.
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
public:
    enum Tab { SearchTab, QueueTab, KeysTab };
    Q_ENUM(Tab)
    static constexpr int kDebounceMs = 450;
    static constexpr int kNoticeMs = 1400;

    explicit MusicPanelForm(QObject* parent = nullptr);
    ~MusicPanelForm() override;

    // Tests drive the debounce with their own clock; set before the music service.
    void setClock(Clock& clock) { clock_ = &clock; }

    AgentMusic* music() const { return music_; }
    void setMusic(AgentMusic* music);
    // The catalogues asked; the music service's search unless one is given.
    void setSearch(MusicSearch* search) { search_ = search; }

    Tab tab() const { return Tab(tab_); }
    Q_INVOKABLE void chooseTab(int tab);
    QString query() const { return query_; }
    // The query field's every change.
    void setQuery(const QString& text);
    int selectedSource() const { return source_ ? int(*source_) : -1; }
    QString selectedCategory() const { return category_.value_or(QString()); }
    bool loading() const { return loading_; }
    const std::optional<MusicResults>& results() const { return results_; }

    QVariantList sourceChips() const;
    QVariantList categoryChips() const;
    bool showCategories() const;
    QString errorLines() const;
    QString resultsState() const;
    QVariantList resultRows() const;
    QVariantList queueRows() const;
    int upcomingCount() const;
    QString upcomingText() const;
    bool shuffle() const;
    QString volumePercent() const;
    QString noticeText() const { return notice_; }
    double panelHeight() const { return panelHeight_; }
    void setPanelHeight(double height);
    MusicPanelFit fit() const { return fit_; }
    QString fitName() const { return musicPanelFitName(fit_); }

    // -1 chooses every source.
    Q_INVOKABLE void chooseSource(int source);
    Q_INVOKABLE void chooseCategory(const QString& key);
    Q_INVOKABLE void playResult(int row);
    Q_INVOKABLE void addResult(int row);
    Q_INVOKABLE void playQueued(int position);
    Q_INVOKABLE void removeQueued(int position);
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void stop();

    // Requests made so far (the generation).
    qint64 generation() const { return generation_; }

signals:
    void musicChanged();
    void changed();
    void queryChanged();
    void noticeChanged();
    void fitChanged();

private:
    using Job = std::function<void(std::function<void(MusicResults)>)>;
    void runRequest(Job job);
    void browseSelection();
    void onQuery(const QString& text);
    void clearResults();
    LocalMusicController* local() const { return music_ ? music_->local() : nullptr; }
    MusicSearch* search() const {
        return search_ ? search_.data() : music_ ? music_->search() : nullptr;
    }
    void showNotice(const QString& text);
    void refit();
    QVariantMap row(const MusicTrackRef& track, int number, bool current) const;

    Clock* clock_;
    QPointer<AgentMusic> music_;
    QPointer<MusicSearch> search_;
    QMetaObject::Connection watch_;
    int tab_ = SearchTab;
    QString query_;
    std::unique_ptr<Timer> debounce_;
    std::unique_ptr<Timer> noticeTimer_;
    QString notice_;
    double panelHeight_ = 0;
    MusicPanelFit fit_ = MusicPanelFit::full;
    std::optional<MusicSource> source_ = MusicSource::radio;
    std::optional<QString> category_ = QStringLiteral("ir");
    std::optional<MusicResults> results_;
    bool loading_ = false;
    qint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillarene
