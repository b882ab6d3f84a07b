/*
 * Turns plain values into what the music views draw: a track time as text, an equaliser bar's
 * height, category chips, a volume icon, key help rows and the step at which the panel gives up
 * parts of itself. The functions share no changing state; the lists and the help rows are function
 * statics, built on the first call and handed out by const reference. The layout constants feed
 * musicPanelFit, so a change to the panel's drawn heights has to be repeated in them.
 */
#include "features/music_views/music_view_parts.h"

#include <cmath>
#include <numbers>

#include "base/digits.h"
#include "features/music_views/music_view_texts.h"

namespace quillarene {

// Part seconds are dropped, not rounded: 3725900 ms becomes 3725 whole seconds, then 1 hour, 125 /
// 60 = 2 minutes and 5 seconds, written 1:02:05 before the digits are converted.
QString trackTimeText(qint64 ms) {
    ms = std::max<qint64>(0, ms);
    const qint64 hours = ms / 3600000;
    const qint64 whole = ms / 1000;
    const qint64 minutes = (whole % 3600) / 60;
    const qint64 seconds = whole % 60;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString text =
        hours == 0 ? QStringLiteral("%1:%2").arg(minutes).arg(two(seconds))
                   : QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(seconds));
    return faDigits(text);
}

// Both sines use whole multiples of the phase, so phases 0 and 1 give the same height and a loop
// joins without a jump. With level in 0..1, v stays within 0.18..1, and amplitude blends from a
// resting 0.16 up to v. Bar 0 at phase 0 and level 1 has v = 0.59; amplitude 0.5 makes that 0.375.
double eqBarFraction(int i, double phase, double amplitude, double level) {
    const double g = 2 * std::numbers::pi * phase;
    const double s1 = std::sin((i % 3 + 1) * g + 1.3 * i);
    const double m = i % 2 == 0 ? 3 : 2;
    const double s2 = std::sin(m * g + 2.1 * i);
    const double v = ((s1 + s2) / 4 + 0.5) * 0.82 * (0.35 + 0.65 * level) + 0.18;
    return 0.16 + (v - 0.16) * amplitude;
}

const QList<MusicCategory>& musicCategories(MusicCatalogueKind kind) {
    namespace t = texts::musicView;
    static const QList<MusicCategory> radio = {
        {"ir", t::catIran},
        {"top", t::catWorld},
        {"pop", "Pop"},
        {"rock", "Rock"},
        {"lofi", "Lo-fi"},
        {"jazz", "Jazz"},
        {"electronic", "Electronic"},
        {"classical", "Classical"},
        {"hiphop", "Hip-hop"},
    };
    static const QList<MusicCategory> jamendo = {
        {"popular", t::catWeekly},
        {"lofi", "Lo-fi"},
        {"pop", "Pop"},
        {"rock", "Rock"},
        {"electronic", "Electronic"},
        {"jazz", "Jazz"},
        {"classical", "Classical"},
    };
    static const QList<MusicCategory> audius = {
        {"trending", t::catTrending},
        {"chill", "Chill"},
        {"electronic", "Electronic"},
        {"hiphop", "Hip-hop"},
    };
    switch (kind) {
        case MusicCatalogueKind::jamendo:
            return jamendo;
        case MusicCatalogueKind::audius:
            return audius;
        case MusicCatalogueKind::radio:
            break;
    }
    // Radio is returned after the switch, so a value outside the enum still yields a valid list.
    return radio;
}

QString musicVolumeIcon(double volume, bool muted) {
    // Muting wins over the level, so a muted player at full volume still shows the off icon.
    if (muted || volume <= 0) return QStringLiteral("volume_off");
    if (volume >= 0.5) return QStringLiteral("volume_up");
    return QStringLiteral("volume_down");
}

const std::array<QString, 6>& musicKeyHelp() {
    namespace t = texts::musicView;
    static const std::array<QString, 6> rows = {t::keyPlayPause, t::keyNext,       t::keyPrevious,
                                                t::keyVolumeUp,  t::keyVolumeDown, t::keyMute};
    return rows;
}

namespace {

// The heights the panel lays out, in logical pixels.
constexpr double kGap = 10;  // between the header, the tabs, the body and the footer
constexpr double kTabs = 40;
constexpr double kFooter = kGap + 34;
constexpr double kFootPad = 12;          // under the body once the footer has gone
constexpr double kTitle = 16 + 34 + 16;  // the title row with the header's padding
constexpr double kHeaderGap = 14;
// The cover row with a two-line title, the position bar and the transport.
constexpr double kNowPlaying = 99 + 10 + 24 + 10 + 56;
constexpr double kVolumeRow = 10 + 24;
constexpr double kNothing = 72;
// The query, both chip rows and two and a half result rows of 62 with their gaps.
constexpr double kBody = 42 + 8 + 38 + 8 + 38 + 8 + 2.5 * 62 + 2 * 4;

}  // namespace

// Limits are tried from tallest to shortest, so the first that fits is the fullest. While playing
// they are 722, 690 and 656; with nothing playing they are 561 and 529, and noVolume is skipped
// because there is no volume row to drop.
MusicPanelFit musicPanelFit(double height, bool playing) {
    const double around = kGap + kTabs + kGap + kBody;
    const double block = playing ? kNowPlaying : kNothing;
    const double full = kTitle + kHeaderGap + block + (playing ? kVolumeRow : 0);
    if (height >= full + around + kFooter) return MusicPanelFit::full;
    if (height >= full + around + kFootPad) return MusicPanelFit::noFooter;
    if (playing && height >= full - kVolumeRow + around + kFootPad) return MusicPanelFit::noVolume;
    return MusicPanelFit::compact;
}

QString musicPanelFitName(MusicPanelFit fit) {
    switch (fit) {
        case MusicPanelFit::full:
            return QStringLiteral("full");
        case MusicPanelFit::noFooter:
            return QStringLiteral("noFooter");
        case MusicPanelFit::noVolume:
            return QStringLiteral("noVolume");
        case MusicPanelFit::compact:
            break;
    }
    return QStringLiteral("compact");
}

}  // namespace quillarene
