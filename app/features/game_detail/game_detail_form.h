#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "core/catalogue/art_slides.h"
#include "core/catalogue/game_info.h"
#include "core/catalogue/game_info_library.h"
#include "core/controller/controller.h"
#include "game_share/library/launch_item.h"

namespace quillarene {

// The dialog's size for a window: width clamp(w - 56, 560, 1300), height clamp(h - 56, 440,
// 780); compact below 900 wide.
struct DetailLayout {
    double width = 560;
    double height = 440;
    bool compact = true;
    static DetailLayout forWindow(double windowWidth, double windowHeight);
};

// The requirement label shown for a row's label: the table's text for its trimmed,
// lower-cased key, else the label as it is.
QString requirementLabel(const QString& label);
// Five stars for an average: "full" when avg - i >= 0.75, "half" when >= 0.25, else "outline".
QStringList ratingStars(double average);
// One decimal in Persian digits with the Persian decimal separator.
QString ratingText(double average);

// The media slots of the page: the trailer first when there is one, then the pictures.
struct DetailMedia {
    int imageSlots = 1;  // n: the screenshots, or 1 for the hero art
    int slotCount = 1;   // m: n, plus the trailer
    int shown = 0;       // s: the selected slot clamped to 0..m-1
    bool showTrailer = false;
    int imageIndex = 0;  // k
    static DetailMedia of(int screenshots, bool hasTrailer, int selected);
};

// The game detail page's state: one launch item with its catalogue entry, the detail taken
// from the cache at once and refreshed from the cloud, and the selected media slot. The page
// only lays these out; launching goes back to the home screen's launch action.
class GameDetailForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs. The item is found by id in the controller's launch list (or handed in by C++).
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   inputsChanged)
    Q_PROPERTY(
        quillarene::GameInfoLibrary* gameInfo READ gameInfo WRITE setGameInfo NOTIFY inputsChanged)
    Q_PROPERTY(quillarene::ArtSlideSource* artLibrary READ artLibrary WRITE setArtLibrary NOTIFY
                   inputsChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY inputsChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)

    // Layout.
    Q_PROPERTY(double dialogWidth READ dialogWidth NOTIFY layoutChanged)
    Q_PROPERTY(double dialogHeight READ dialogHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(bool requirementsSideBySide READ requirementsSideBySide NOTIFY changed)

    // Content.
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString itemName READ itemName NOTIFY changed)
    // The item's icon file as an address, when the file is there; empty otherwise.
    Q_PROPERTY(QString itemIcon READ itemIcon NOTIFY changed)
    Q_PROPERTY(QVariantList coverUrls READ coverUrls NOTIFY changed)
    Q_PROPERTY(QVariantList heroUrls READ heroUrls NOTIFY changed)
    // Tags: maps of kind ("rating", "adult", "genre") and text; a rating also has value.
    Q_PROPERTY(QVariantList tags READ tags NOTIFY changed)
    // Facts: maps of label and value.
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showLoadingRow READ showLoadingRow NOTIFY changed)

    // Media.
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY changed)
    Q_PROPERTY(QString trailerSource READ trailerSource NOTIFY changed)
    Q_PROPERTY(QString trailerName READ trailerName NOTIFY changed)
    Q_PROPERTY(QString trailerPoster READ trailerPoster NOTIFY changed)
    // The poster's fallbacks: the first screenshot, else the hero art.
    Q_PROPERTY(QVariantList posterFallbackUrls READ posterFallbackUrls NOTIFY changed)
    Q_PROPERTY(int slotCount READ slotCount NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(bool showTrailer READ showTrailer NOTIFY changed)
    Q_PROPERTY(int imageIndex READ imageIndex NOTIFY changed)
    Q_PROPERTY(QVariantList mainImageUrls READ mainImageUrls NOTIFY changed)
    Q_PROPERTY(QString mediaKey READ mediaKey NOTIFY changed)
    // The media box's picture layer: its key (mediaKey) and the picture's urls.
    Q_PROPERTY(QVariantMap mediaSlide READ mediaSlide NOTIFY changed)
    // Thumbnails: maps of index, trailer (bool), urls, selected.
    Q_PROPERTY(QVariantList thumbs READ thumbs NOTIFY changed)

    // User rating and requirements.
    Q_PROPERTY(bool hasUserRating READ hasUserRating NOTIFY changed)
    Q_PROPERTY(QString ratingText READ ratingTextValue NOTIFY changed)
    Q_PROPERTY(QString ratingCountText READ ratingCountText NOTIFY changed)
    Q_PROPERTY(QStringList stars READ stars NOTIFY changed)
    Q_PROPERTY(bool hasRequirements READ hasRequirements NOTIFY changed)
    // Rows: maps of label (the shown text, empty for none) and value.
    Q_PROPERTY(QVariantList minimumRows READ minimumRows NOTIFY changed)
    Q_PROPERTY(QVariantList recommendedRows READ recommendedRows NOTIFY changed)
    // The trailer in its JSON form and the raw poster fallbacks, for the trailer view.
    Q_PROPERTY(QVariantMap trailerJson READ trailerJson NOTIFY changed)
    Q_PROPERTY(QStringList trailerFallbackPosters READ trailerFallbackPosters NOTIFY changed)
    // The trailer while its slot is selected, else empty: leaving the slot stops it.
    Q_PROPERTY(QVariantMap shownTrailer READ shownTrailer NOTIFY changed)
    // The trailer's picture before it plays: the poster, then its fallbacks.
    Q_PROPERTY(QVariantList trailerPosterUrls READ trailerPosterUrls NOTIFY changed)
public:
    explicit GameDetailForm(QObject* parent = nullptr);
    ~GameDetailForm() override;

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);
    GameInfoLibrary* gameInfo() const { return library_; }
    void setGameInfo(GameInfoLibrary* library);
    ArtSlideSource* artLibrary() const { return art_; }
    void setArtLibrary(ArtSlideSource* art);
    QString itemId() const { return itemId_; }
    void setItemId(const QString& id);
    double windowWidth() const { return windowWidth_; }
    void setWindowWidth(double w);
    double windowHeight() const { return windowHeight_; }
    void setWindowHeight(double h);

    // The page for this item and entry (none: only what the item provides).
    void show(const LaunchItem& item, const std::optional<GameInfo>& info);
    const std::optional<LaunchItem>& item() const { return item_; }
    const std::optional<GameDetail>& detail() const { return detail_; }

    double dialogWidth() const { return layout().width; }
    double dialogHeight() const { return layout().height; }
    bool compact() const { return layout().compact; }
    bool requirementsSideBySide() const;

    bool hasItem() const { return item_.has_value(); }
    bool hasInfo() const { return info_.has_value(); }
    QString title() const;
    QString description() const;
    QString itemName() const { return item_ ? item_->name : QString(); }
    QString itemIcon() const;
    QVariantList coverUrls() const;
    QVariantList heroUrls() const;
    QVariantList tags() const;
    QVariantList facts() const;
    bool loading() const { return loading_; }
    bool showLoadingRow() const;

    bool hasTrailer() const { return trailer().has_value(); }
    QString trailerSource() const;
    QString trailerName() const;
    QString trailerPoster() const;
    QVariantList posterFallbackUrls() const;
    int slotCount() const { return media().slotCount; }
    int selected() const { return media().shown; }
    bool showTrailer() const { return media().showTrailer; }
    int imageIndex() const { return media().imageIndex; }
    QVariantList mainImageUrls() const;
    QString mediaKey() const;
    QVariantMap mediaSlide() const;
    QVariantList thumbs() const;

    bool hasUserRating() const { return detail_ && detail_->ratingAvg.has_value(); }
    QString ratingTextValue() const;
    QString ratingCountText() const;
    QStringList stars() const;
    bool hasRequirements() const { return detail_ && detail_->hasRequirements(); }
    QVariantList minimumRows() const;
    QVariantList recommendedRows() const;
    QVariantList trailerPosterUrls() const;
    QVariantMap trailerJson() const;
    QStringList trailerFallbackPosters() const;
    QVariantMap shownTrailer() const { return showTrailer() ? trailerJson() : QVariantMap(); }

    // A thumbnail click.
    Q_INVOKABLE void select(int slot);
    // The launch button: hands the item to the home screen's launch action.
    Q_INVOKABLE void launch();

signals:
    void inputsChanged();
    void layoutChanged();
    void changed();
    void launchRequested(const QString& itemId);

private:
    DetailLayout layout() const { return DetailLayout::forWindow(windowWidth_, windowHeight_); }
    DetailMedia media() const;
    std::optional<GameTrailer> trailer() const;
    ImageHosts hosts() const;
    // Image addresses as the page loads them: through the art library's cache when there is one.
    QVariantList sources(const QStringList& urls) const;
    QStringList screenshotUrls() const;
    QStringList heroList() const;
    void resolve();
    void requestDetail();

    QPointer<AgentController> controller_;
    QPointer<GameInfoLibrary> library_;
    QPointer<ArtSlideSource> art_;
    QString itemId_;
    double windowWidth_ = 1920;
    double windowHeight_ = 1080;

    std::optional<LaunchItem> item_;
    std::optional<GameInfo> info_;
    std::optional<GameDetail> detail_;
    bool loading_ = false;
    int selected_ = 0;
    // What the last detail request was for; a newer page drops an older answer.
    QString requestedFor_;
    QObject* requestContext_ = nullptr;
};

// The page's fixed texts, as QML reads them (`DetailText.launch`).
class DetailText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString close MEMBER close_ CONSTANT)
    Q_PROPERTY(QString launch MEMBER launch_ CONSTANT)
    Q_PROPERTY(QString loading MEMBER loading_ CONSTANT)
    Q_PROPERTY(QString about MEMBER about_ CONSTANT)
    Q_PROPERTY(QString requirements MEMBER requirements_ CONSTANT)
    Q_PROPERTY(QString source MEMBER source_ CONSTANT)
    Q_PROPERTY(QString minimum MEMBER minimum_ CONSTANT)
    Q_PROPERTY(QString recommended MEMBER recommended_ CONSTANT)
    Q_PROPERTY(QString unknownLetter MEMBER unknownLetter_ CONSTANT)
public:
    explicit DetailText(QObject* parent = nullptr);

private:
    QString close_, launch_, loading_, about_, requirements_, source_, minimum_, recommended_,
        unknownLetter_;
};

}  // namespace quillarene
