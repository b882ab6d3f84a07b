/*
 * Turns icon names into glyphs of the icon font and draws them. A name is looked up by binary
 * search in a constant table sorted by name, its codepoint becomes a one-character text, and
 * paintIcon draws that text with iconFont. An unknown name travels through as an empty optional
 * and then an empty text, so callers need no check of their own. The QML-facing Icons object uses
 * the same table and functions.
 */
#include "ui/style/icons.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <array>
#include <string_view>

#include "ui/style/text_style.h"

namespace quillarene {

namespace {

// Codepoints as material-icons 1.13.14 lists them in css/_codepoints.scss.
constexpr std::array<IconEntry, 124> kIcons{{
    {"account_balance_wallet", 0xe850},
    {"add", 0xe145},
    {"add_card", 0xeb88},
    {"admin_panel_settings", 0xef3d},
    {"apps", 0xe5c3},
    {"arrow_back", 0xe5c4},
    {"arrow_downward", 0xe5db},
    {"arrow_forward", 0xe5c8},
    {"badge", 0xea67},
    {"bedtime", 0xef44},
    {"block", 0xe14b},
    {"bolt", 0xea0b},
    {"cancel", 0xe5c9},
    {"check", 0xe5ca},
    {"check_circle", 0xe86c},
    {"chevron_left", 0xe5cb},
    {"chevron_right", 0xe5cc},
    {"close", 0xe5cd},
    {"cloud_done", 0xe2bf},
    {"cloud_off", 0xe2c1},
    {"computer", 0xe30a},
    {"content_copy", 0xe14d},
    {"credit_card", 0xe870},
    {"dashboard", 0xe871},
    {"delete_forever", 0xe92b},
    {"desktop_windows", 0xe30c},
    {"developer_board", 0xe30d},
    {"download", 0xf090},
    {"download_for_offline", 0xf000},
    {"downloading", 0xf001},
    {"edit", 0xe3c9},
    {"emoji_events", 0xea23},
    {"equalizer", 0xe01d},
    {"error", 0xe000},
    {"error_outline", 0xe001},
    {"expand_less", 0xe5ce},
    {"expand_more", 0xe5cf},
    {"explore", 0xe87a},
    {"grid_view", 0xe9b0},
    {"headphones", 0xf01f},
    {"history", 0xe889},
    {"home", 0xe88a},
    {"hourglass_empty", 0xe88b},
    {"info", 0xe88e},
    {"key", 0xe73c},
    {"keyboard", 0xe312},
    {"lan", 0xeb2f},
    {"library_music", 0xe030},
    {"light_mode", 0xe518},
    {"link", 0xe157},
    {"link_off", 0xe16f},
    {"local_fire_department", 0xef55},
    {"lock", 0xe897},
    {"lock_open", 0xe898},
    {"login", 0xea77},
    {"logout", 0xe9ba},
    {"memory", 0xe322},
    {"menu_book", 0xea19},
    {"mic", 0xe029},
    {"mic_off", 0xe02b},
    {"mouse", 0xe323},
    {"music_note", 0xe405},
    {"music_off", 0xe440},
    {"network_check", 0xe640},
    {"newspaper", 0xeb81},
    {"notifications", 0xe7f4},
    {"pause", 0xe034},
    {"person", 0xe7fd},
    {"person_off", 0xe510},
    {"phone", 0xe0cd},
    {"pin", 0xf045},
    {"play_arrow", 0xe037},
    {"play_circle_filled", 0xe038},
    {"playlist_add", 0xe03b},
    {"point_of_sale", 0xf17e},
    {"power", 0xe63c},
    {"power_settings_new", 0xe8ac},
    {"priority_high", 0xe645},
    {"qr_code", 0xef6b},
    {"qr_code_2", 0xe00a},
    {"queue_music", 0xe03d},
    {"radio", 0xe03e},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"restart_alt", 0xf053},
    {"save", 0xe161},
    {"schedule", 0xe8b5},
    {"sd_card", 0xe623},
    {"search", 0xe8b6},
    {"search_off", 0xea76},
    {"send", 0xe163},
    {"settings", 0xe8b8},
    {"shield", 0xe9e0},
    {"shuffle", 0xe043},
    {"skip_next", 0xe044},
    {"skip_previous", 0xe045},
    {"sms", 0xe625},
    {"speed", 0xe9e4},
    {"sports_esports", 0xea28},
    {"star", 0xe838},
    {"star_border", 0xe83a},
    {"star_half", 0xe839},
    {"stop", 0xe047},
    {"storage", 0xe1db},
    {"swap_horiz", 0xe8d4},
    {"sync", 0xe627},
    {"system_update", 0xe62a},
    {"timer", 0xe425},
    {"touch_app", 0xe913},
    {"tune", 0xe429},
    {"upload", 0xf09b},
    {"verified", 0xef76},
    {"videogame_asset", 0xe338},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"volume_down", 0xe04d},
    {"volume_off", 0xe04f},
    {"volume_up", 0xe050},
    {"warning", 0xe002},
    {"wb_sunny", 0xe430},
    {"wb_twilight", 0xe1c6},
    {"wifi", 0xe63e},
    {"wifi_off", 0xe648},
    {"window", 0xf088},
}};

// Compares each name with the one before it. Using >= rejects duplicates as well as wrong order,
// so a name has a single codepoint. A name that begins another one comes first, as "add" does
// before "add_card".
constexpr bool sortedByName() {
    for (std::size_t i = 1; i < kIcons.size(); ++i)
        if (std::string_view(kIcons[i - 1].name) >= std::string_view(kIcons[i].name)) return false;
    return true;
}
// An entry added in the wrong place stops the build here; otherwise lower_bound could miss names
// that are in the table.
static_assert(sortedByName(), "the icon table is looked up by binary search");

}  // namespace

// The span points at constant static storage, so it stays valid for the whole process.
std::span<const IconEntry> iconTable() { return kIcons; }

std::optional<char32_t> iconCodepoint(QStringView name) {
    const QByteArray bytes = name.toLatin1();
    // The view points into bytes, which therefore has to stay alive until the lookup is done.
    const std::string_view key(bytes.constData(), std::size_t(bytes.size()));
    const auto* it = std::lower_bound(
        kIcons.begin(), kIcons.end(), key,
        [](const IconEntry& e, std::string_view k) { return std::string_view(e.name) < k; });
    // lower_bound gives the first name that is not less than the key, which need not be a match:
    // "adb" lands on "add" and is turned down by the comparison, while "zoom" sorts after "window"
    // and gives end(), which must be tested before it is dereferenced.
    if (it == kIcons.end() || key != it->name) return std::nullopt;
    return it->codepoint;
}

QString iconText(QStringView name) {
    const std::optional<char32_t> cp = iconCodepoint(name);
    if (!cp) return {};
    const char32_t c = *cp;
    // Built from a UCS-4 value with an explicit length of 1, because c is a single character
    // without a terminating zero.
    return QString::fromUcs4(&c, 1);
}

QFont iconFont(double size) {
    // The text style's sizing; only the family differs, with no fallback to draw a wrong glyph.
    QFont font = appFont(size, 400);
    // Replaces the whole family list that came with the text font, so the icon family is the one
    // family asked for.
    font.setFamilies({QString::fromLatin1(kIconFontFamily)});
    // Without this Qt could take a glyph missing from the icon font out of another installed font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void paintIcon(QPainter* painter, QStringView name, const QColor& color, const QRectF& box,
               double size) {
    const QString text = iconText(name);
    // Leaves before the painter is touched; a box whose width or height is zero or negative counts
    // as empty.
    if (text.isEmpty() || box.isEmpty()) return;
    // The caller's font and pen come back at restore(), so icons can be drawn in the middle of
    // other painting.
    painter->save();
    painter->setFont(iconFont(size));
    painter->setPen(color);
    painter->drawText(box, Qt::AlignCenter, text);
    painter->restore();
}

QStringList Icons::names() const {
    QStringList out;
    // Follows the table's order, so QML gets the names sorted.
    for (const IconEntry& e : kIcons) out << QString::fromLatin1(e.name);
    return out;
}

}  // namespace quillarene
