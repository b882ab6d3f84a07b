#pragma once

#include <QList>
#include <QString>
#include <array>

namespace quillarene {

// A duration as the music views write it: m:ss, or h:mm:ss from one hour on, in Persian
// digits; negative values count as 0.
QString trackTimeText(qint64 ms);

// The height of equaliser bar i (0..4) as a fraction of the painter's height.
double eqBarFraction(int bar, double phase, double amplitude, double level);

// One browse category of a catalogue: the key its browse takes and the chip's label.
struct MusicCategory {
    QString key;
    QString label;
};

enum class MusicCatalogueKind { radio, jamendo, audius };
const QList<MusicCategory>& musicCategories(MusicCatalogueKind kind);

// The icon of the volume state: off when muted or silent, up from half volume on.
QString musicVolumeIcon(double volume, bool muted);

// What of the music panel's header and footer a panel of a given height shows, the fullest
// first. The body keeps room for the query, both chip rows and two and a half result rows;
// what is less important gives way to it in turn: the footer's hint, then the volume row,
// then the now-playing block folds into one row beside the close button (with nothing playing,
// the nothing-playing block goes instead). The last step stays whatever room is left.
enum class MusicPanelFit { full, noFooter, noVolume, compact };
MusicPanelFit musicPanelFit(double height, bool playing);
QString musicPanelFitName(MusicPanelFit fit);

// The key help rows, in the order of the actions.
const std::array<QString, 6>& musicKeyHelp();

}  // namespace quillarene
