// The agent's own fonts decide every character it shows: what Vazirmatn has no glyph of (the
// isolates around a Latin run or a size, the arrows of the hot keys and the rates) is drawn by
// VazirmatnLatin behind it, not by whatever fonts a PC has.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QQuickItem>
#include <QRawFont>
#include <QSet>

#include "features/dashboard/dashboard_form.h"
#include "support/table_texts.h"
#include "ui/style/fonts.h"
#include "ui/style/icons.h"
#include "ui/text/text_direction.h"
#include "ui/style/text_style.h"

namespace quillarene {
namespace {

// The rendered tests see the bundled families (each Vazirmatn weight names one of its own) and
// nothing of the machine's; fontconfig's generic names stand for nothing more.
TEST(AppFonts, TheRenderedTestsSeeOnlyTheBundledFamilies) {
    const QSet<QString> generic{"Sans Serif", "Serif", "Monospace"};
    QStringList foreign;
    for (const QString& family : QFontDatabase::families()) {
        if (!family.startsWith(QLatin1String(kAppFontFamily)) &&
            family != QLatin1String(kIconFontFamily) && !generic.contains(family))
            foreign << family;
    }
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(", ").toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(QLatin1String(kLatinFallbackFamily)));
}

TEST(AppFonts, EveryCharacterOfTheAgentsTextsIsInABundledFamily) {
    QStringList texts;
    for (const test::TableText& t : test::persianTableTexts()) texts << directedText(t.text);
    const DashboardForm dashboard;
    texts << directedText(dashboard.netText());
    texts << directedText(QStringLiteral("Hello, world!")) << directedText("1.2.3", true);

    for (const int weight : {400, 500, 800, 900}) {
        SCOPED_TRACE(weight);
        QList<QRawFont> chain;
        for (const QString& family : appFont(20, weight).families()) {
            QFont font = appFont(20, weight);
            font.setFamilies({family});
            chain << QRawFont::fromFont(font);
            ASSERT_EQ(chain.back().familyName(), family) << "not bundled";
        }
        QSet<char32_t> missing;
        for (const QString& text : texts) {
            for (const char32_t c : text.toUcs4()) {
                if (c == u'\n') continue;
                bool drawn = false;
                for (const QRawFont& raw : chain) drawn = drawn || raw.supportsCharacter(c);
                if (!drawn) missing.insert(c);
            }
        }
        QStringList codes;
        for (const char32_t c : missing) codes << QString::number(c, 16);
        EXPECT_TRUE(missing.isEmpty()) << codes.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace quillarene
