/*
 * Holds the Persian wording as inline constants, so several source files can include the header
 * and still share one definition of each string. MusicViewTexts passes them on to QML, while
 * musicCategories and musicKeyHelp build their lists from the category and key constants. The
 * wording repeats key combinations and tab names in several places, so a changed shortcut or label
 * has to be followed through the tooltips, the footer and the key help.
 */
#pragma once

#include <QString>

// Every Persian text of the music island and panel. A key combination or key name inside a
// sentence stands in a left-to-right isolate (U+2066 ... U+2069), so its "+" and arrows stay
// with it.
namespace quillarene::texts::musicView {

inline const QString live = QStringLiteral("پخش زنده");
// Opens with a spaced dot so that it can be appended straight after another text; liveTag is the
// same word standing alone.
inline const QString liveMark = QStringLiteral(" · زنده");
inline const QString liveTag = QStringLiteral("زنده");
// A dash stands where a track's length is not known, in place of a misleading 0:00.
inline const QString unknownLength = QStringLiteral("—");
inline const QString loading = QStringLiteral("در حال بارگذاری…");

// Island tooltips.
inline const QString islandPrevious = QStringLiteral("قبلی (\u2066Ctrl+Alt+←\u2069)");
// Pause and resume name the same combination, because one key toggles between the two states.
inline const QString islandPause = QStringLiteral("مکث (\u2066Ctrl+Alt+Space\u2069)");
inline const QString islandResume = QStringLiteral("ادامه (\u2066Ctrl+Alt+Space\u2069)");
inline const QString islandNext = QStringLiteral("بعدی (\u2066Ctrl+Alt+→\u2069)");
// The two combinations sit in separate isolates, since the Persian words between them must keep
// running right to left.
inline const QString islandVolume = QStringLiteral(
    "صدای موزیک (\u2066Ctrl+Alt+↑/↓\u2069، بی‌صدا \u2066Ctrl+Alt+M\u2069)");
inline const QString islandPanel = QStringLiteral("جست‌وجوی آهنگ و صف");

// Panel.
inline const QString panelTitle = QStringLiteral("موزیک من");
inline const QString close = QStringLiteral("بستن");
inline const QString tabSearch = QStringLiteral("جست‌وجو");
inline const QString tabQueue = QStringLiteral("صف پخش");
inline const QString tabKeys = QStringLiteral("کلیدها");
// Adjacent literals join into one sentence, so the space at the end of a piece is part of the text
// and losing it would glue two words together.
inline const QString footer = QStringLiteral(
    "کلید \u2066Play/Pause\u2069 و Next کیبورد یا \u2066Ctrl+Alt+Space\u2069 و "
    "\u2066Ctrl+Alt+→\u2069 داخل بازی هم کار "
    "می‌کند.");
inline const QString nothingTitle = QStringLiteral("الان موزیکی پخش نمی‌شود");
inline const QString nothingBody = QStringLiteral(
    "از پایین آهنگ یا رادیوی دلخواهت را پیدا کن و پخش کن؛ فقط روی همین کامپیوتر پخش "
    "می‌شود "
    "و "
    "با پایان نشست متوقف می‌شود.");
inline const QString stop = QStringLiteral("توقف و خالی کردن صف");
// These four repeat the island's wording without the shortcut in brackets.
inline const QString previous = QStringLiteral("قبلی");
inline const QString pause = QStringLiteral("مکث");
inline const QString resume = QStringLiteral("ادامه");
inline const QString next = QStringLiteral("بعدی");
// This is the Arabic percent sign, U+066A, which goes with Persian digits, not the ASCII one.
inline const QString percent = QStringLiteral("٪");
inline const QString queryHint = QStringLiteral("نام آهنگ، خواننده یا رادیو…");
inline const QString allSources = QStringLiteral("همه");
inline const QString noResultTitle = QStringLiteral("نتیجه‌ای پیدا نشد");
inline const QString noResultBody = QStringLiteral("عبارت دیگری امتحان کن یا منبع را عوض کن.");
inline const QString startTitle =
    QStringLiteral("یک منبع را انتخاب کن یا جست‌وجو کن");
// Names the same sources as MusicCatalogueKind: radio, Audius and Jamendo. A new catalogue would
// need a mention here.
inline const QString startBody =
    QStringLiteral("رادیوهای ایران و جهان، Audius و Jamendo (موزیک با مجوز آزاد).");
inline const QString played = QStringLiteral("پخش شد");
inline const QString queued = QStringLiteral("به صف اضافه شد");
inline const QString addTip = QStringLiteral("افزودن به صف");
inline const QString playTip = QStringLiteral("پخش");
inline const QString removeTip = QStringLiteral("حذف از صف");
inline const QString queueEmptyTitle = QStringLiteral("صف خالی است");
// Quotes the label of tabSearch inside the sentence, so renaming that tab means editing this text
// too.
inline const QString queueEmptyBody = QStringLiteral(
    "از «جست‌وجو» آهنگ‌ها را به صف اضافه کن؛ بعد از پایان "
    "آهنگ "
    "فعلی "
    "به‌ترتیب "
    "پخش "
    "می‌شوند.");
// The on text states that shuffle is active, while the off text just names the function.
inline const QString shuffleOn = QStringLiteral("پخش تصادفی روشن است");
inline const QString shuffleOff = QStringLiteral("پخش تصادفی");
// Ends in a colon because the key help rows are meant to follow it.
inline const QString keysIntro = QStringLiteral(
    "این کلیدها وقتی موزیک پخش می‌شود همه‌جا کار "
    "می‌کنند؛ "
    "حتی "
    "وسط "
    "بازی:");

// The key help, in the order of the actions.
inline const QString keyPlayPause = QStringLiteral(
    "مکث / ادامه: کلید \u2066Play/Pause\u2069 کیبورد، یا \u2066Ctrl + Alt + Space\u2069");
inline const QString keyNext =
    QStringLiteral("آهنگ بعدی: کلید Next کیبورد، یا \u2066Ctrl + Alt + →\u2069");
inline const QString keyPrevious =
    QStringLiteral("آهنگ قبلی: کلید Previous کیبورد، یا \u2066Ctrl + Alt + ←\u2069");
// The volume and mute rows list just the Ctrl + Alt combination, whereas the three rows before
// them also name a media key.
inline const QString keyVolumeUp = QStringLiteral("بلندتر: \u2066Ctrl + Alt + ↑\u2069");
inline const QString keyVolumeDown =
    QStringLiteral("کم‌صداتر: \u2066Ctrl + Alt + ↓\u2069");
inline const QString keyMute =
    QStringLiteral("بی‌صدا / باصدا: \u2066Ctrl + Alt + M\u2069");

// Category labels that are Persian; the others are Latin words.
inline const QString catIran = QStringLiteral("رادیوهای ایران");
// Labels the radio category whose key is "top"; catWeekly and catTrending label the first chip of
// Jamendo and of Audius.
inline const QString catWorld = QStringLiteral("محبوب‌ترین‌های جهان");
inline const QString catWeekly = QStringLiteral("محبوب این هفته");
inline const QString catTrending = QStringLiteral("پرطرفدارها");

}  // namespace quillarene::texts::musicView
