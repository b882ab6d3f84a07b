/*
 * Exposes the music views' wording to QML as a singleton of read-only properties. QML reads a
 * property, its getter fetches the constant of the same name from texts::musicView, and the string
 * goes back by value; keyHelp alone gathers its rows through musicKeyHelp. The object keeps no
 * state of its own, so it needs no setup or order of calls. The properties are CONSTANT and have
 * no change signal, so bindings would not notice a text that changed while the program runs.
 * Adding a text takes three matching pieces: the constant, the getter and the Q_PROPERTY line.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include "features/music_views/music_view_parts.h"
#include "features/music_views/music_view_texts.h"

namespace quillarene {

// The music views' texts for QML: `MusicViewTexts.<name>`.
class MusicViewTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString live READ live CONSTANT)
    Q_PROPERTY(QString liveMark READ liveMark CONSTANT)
    Q_PROPERTY(QString liveTag READ liveTag CONSTANT)
    Q_PROPERTY(QString unknownLength READ unknownLength CONSTANT)
    Q_PROPERTY(QString loading READ loading CONSTANT)
    Q_PROPERTY(QString islandPrevious READ islandPrevious CONSTANT)
    Q_PROPERTY(QString islandPause READ islandPause CONSTANT)
    Q_PROPERTY(QString islandResume READ islandResume CONSTANT)
    Q_PROPERTY(QString islandNext READ islandNext CONSTANT)
    Q_PROPERTY(QString islandVolume READ islandVolume CONSTANT)
    Q_PROPERTY(QString islandPanel READ islandPanel CONSTANT)
    Q_PROPERTY(QString panelTitle READ panelTitle CONSTANT)
    Q_PROPERTY(QString close READ close CONSTANT)
    Q_PROPERTY(QString tabSearch READ tabSearch CONSTANT)
    Q_PROPERTY(QString tabQueue READ tabQueue CONSTANT)
    Q_PROPERTY(QString tabKeys READ tabKeys CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString nothingTitle READ nothingTitle CONSTANT)
    Q_PROPERTY(QString nothingBody READ nothingBody CONSTANT)
    Q_PROPERTY(QString stop READ stop CONSTANT)
    Q_PROPERTY(QString previous READ previous CONSTANT)
    Q_PROPERTY(QString pause READ pause CONSTANT)
    Q_PROPERTY(QString resume READ resume CONSTANT)
    Q_PROPERTY(QString next READ next CONSTANT)
    Q_PROPERTY(QString percent READ percent CONSTANT)
    Q_PROPERTY(QString queryHint READ queryHint CONSTANT)
    Q_PROPERTY(QString allSources READ allSources CONSTANT)
    Q_PROPERTY(QString noResultTitle READ noResultTitle CONSTANT)
    Q_PROPERTY(QString noResultBody READ noResultBody CONSTANT)
    Q_PROPERTY(QString startTitle READ startTitle CONSTANT)
    Q_PROPERTY(QString startBody READ startBody CONSTANT)
    Q_PROPERTY(QString played READ played CONSTANT)
    Q_PROPERTY(QString queued READ queued CONSTANT)
    Q_PROPERTY(QString addTip READ addTip CONSTANT)
    Q_PROPERTY(QString playTip READ playTip CONSTANT)
    Q_PROPERTY(QString removeTip READ removeTip CONSTANT)
    Q_PROPERTY(QString queueEmptyTitle READ queueEmptyTitle CONSTANT)
    Q_PROPERTY(QString queueEmptyBody READ queueEmptyBody CONSTANT)
    Q_PROPERTY(QString shuffleOn READ shuffleOn CONSTANT)
    Q_PROPERTY(QString shuffleOff READ shuffleOff CONSTANT)
    Q_PROPERTY(QString keysIntro READ keysIntro CONSTANT)
    Q_PROPERTY(QString keyPlayPause READ keyPlayPause CONSTANT)
    Q_PROPERTY(QString keyNext READ keyNext CONSTANT)
    Q_PROPERTY(QString keyPrevious READ keyPrevious CONSTANT)
    Q_PROPERTY(QString keyVolumeUp READ keyVolumeUp CONSTANT)
    Q_PROPERTY(QString keyVolumeDown READ keyVolumeDown CONSTANT)
    Q_PROPERTY(QString keyMute READ keyMute CONSTANT)
    Q_PROPERTY(QString catIran READ catIran CONSTANT)
    Q_PROPERTY(QString catWorld READ catWorld CONSTANT)
    Q_PROPERTY(QString catWeekly READ catWeekly CONSTANT)
    Q_PROPERTY(QString catTrending READ catTrending CONSTANT)
    // The keys tab: one line per music key.
    Q_PROPERTY(QStringList keyHelp READ keyHelp CONSTANT)
public:
    using QObject::QObject;
    // The full texts::musicView:: path is needed in these getters: inside the class the bare name
    // would find the member function itself, not the string. Returning by value is cheap, because
    // QString shares its data and a copy merely raises a reference count.
    QString live() const { return texts::musicView::live; }
    // Carries its own leading separator, so QML can append it to another text without adding a
    // space or a dot.
    QString liveMark() const { return texts::musicView::liveMark; }
    QString liveTag() const { return texts::musicView::liveTag; }
    // A ready-made placeholder for a track without a known length, to be shown in place of a
    // formatted time.
    QString unknownLength() const { return texts::musicView::unknownLength; }
    QString loading() const { return texts::musicView::loading; }
    // The island tooltips carry the shortcut in brackets; the panel's previous, pause, resume and
    // next further down are the same words without it.
    QString islandPrevious() const { return texts::musicView::islandPrevious; }
    // Pause and resume are separate properties, so QML has to pick one by the playing state;
    // nothing here knows that state.
    QString islandPause() const { return texts::musicView::islandPause; }
    QString islandResume() const { return texts::musicView::islandResume; }
    QString islandNext() const { return texts::musicView::islandNext; }
    // One tooltip covers raising, lowering and muting, so it names both combinations.
    QString islandVolume() const { return texts::musicView::islandVolume; }
    QString islandPanel() const { return texts::musicView::islandPanel; }
    // From here on the texts belong to the panel: its title, close button, three tabs and footer.
    QString panelTitle() const { return texts::musicView::panelTitle; }
    QString close() const { return texts::musicView::close; }
    QString tabSearch() const { return texts::musicView::tabSearch; }
    QString tabQueue() const { return texts::musicView::tabQueue; }
    QString tabKeys() const { return texts::musicView::tabKeys; }
    // The footer tells the user that the keys also work inside a game. It is the hint that gives
    // way first when musicPanelFit finds the panel too short.
    QString footer() const { return texts::musicView::footer; }
    // Title and body form a pair for the block that stands in the header while nothing plays,
    // which musicPanelFit counts with a height of its own.
    QString nothingTitle() const { return texts::musicView::nothingTitle; }
    QString nothingBody() const { return texts::musicView::nothingBody; }
    // The wording promises both stopping and emptying the queue, so the action behind it has to do
    // both.
    QString stop() const { return texts::musicView::stop; }
    QString previous() const { return texts::musicView::previous; }
    QString pause() const { return texts::musicView::pause; }
    QString resume() const { return texts::musicView::resume; }
    QString next() const { return texts::musicView::next; }
    // Just the sign; the number in front of it has to be formatted by the caller.
    QString percent() const { return texts::musicView::percent; }
    QString queryHint() const { return texts::musicView::queryHint; }
    // Label for the choice that covers the sources together. It is not among the lists of
    // musicCategories.
    QString allSources() const { return texts::musicView::allSources; }
    // Shown for a search that found nothing, unlike startTitle and startBody, which invite the
    // user to pick a source or search.
    QString noResultTitle() const { return texts::musicView::noResultTitle; }
    QString noResultBody() const { return texts::musicView::noResultBody; }
    QString startTitle() const { return texts::musicView::startTitle; }
    QString startBody() const { return texts::musicView::startBody; }
    // Past-tense confirmations for a track that was played or queued; addTip and playTip name the
    // actions beforehand.
    QString played() const { return texts::musicView::played; }
    QString queued() const { return texts::musicView::queued; }
    QString addTip() const { return texts::musicView::addTip; }
    QString playTip() const { return texts::musicView::playTip; }
    QString removeTip() const { return texts::musicView::removeTip; }
    // The body text sends the user to the search tab by its label, so the two must stay in step.
    QString queueEmptyTitle() const { return texts::musicView::queueEmptyTitle; }
    QString queueEmptyBody() const { return texts::musicView::queueEmptyBody; }
    // Two texts for one switch, chosen by QML according to whether shuffle is on.
    QString shuffleOn() const { return texts::musicView::shuffleOn; }
    QString shuffleOff() const { return texts::musicView::shuffleOff; }
    QString keysIntro() const { return texts::musicView::keysIntro; }
    // The six key texts can be read one by one here or as a list through keyHelp; both come from
    // the same constants.
    QString keyPlayPause() const { return texts::musicView::keyPlayPause; }
    QString keyNext() const { return texts::musicView::keyNext; }
    QString keyPrevious() const { return texts::musicView::keyPrevious; }
    QString keyVolumeUp() const { return texts::musicView::keyVolumeUp; }
    QString keyVolumeDown() const { return texts::musicView::keyVolumeDown; }
    QString keyMute() const { return texts::musicView::keyMute; }
    // Category labels are also reachable through musicCategories, where they are paired with the
    // key to browse by.
    QString catIran() const { return texts::musicView::catIran; }
    QString catWorld() const { return texts::musicView::catWorld; }
    QString catWeekly() const { return texts::musicView::catWeekly; }
    QString catTrending() const { return texts::musicView::catTrending; }
    // Builds a new list on each read, since QML takes a QStringList and not a std::array. The rows
    // keep the array's order: play/pause, next, previous, volume up, volume down, mute.
    QStringList keyHelp() const {
        // Bound by reference to the function's static array, so the six strings are not copied
        // twice.
        const auto& rows = musicKeyHelp();
        return QStringList(rows.begin(), rows.end());
    }
};

}  // namespace quillarene
