/*
 * Runs a table of description strings through textWithoutMarkup and compares each result with the
 * exact plain text expected. Rows that look alike guard opposite rules: text without markup keeps
 * its double blanks and line breaks, while blanks inside a paragraph tag fold to one. An escaped
 * tag must come out as visible text, whereas a real one disappears.
 */
#include "features/common/markup_text.h"

#include <gtest/gtest.h>

namespace quillarene {
namespace {

TEST(MarkupText, DescriptionsShowTheirWordsWithoutTags) {
    const struct {
        const char* markup;
        const char* text;
    } rows[] = {
        {"a plain line, kept as it is", "a plain line, kept as it is"},
        {"two  blanks\n\nand lines stay without markup",
         "two  blanks\n\nand lines stay without markup"},
        {"<img src=http://x/y.png> a game", "a game"},
        {"<b>نبرد</b> دو تیم <i>پنج</i> نفره", "نبرد دو تیم پنج نفره"},
        {"<p>First.</p><p>Second.</p>", "First.\n\nSecond."},
        {"one<br>two<br/>three<BR />four", "one\ntwo\nthree\nfour"},
        {"<ul><li>fast</li><li>fun</li></ul>after", "fast\nfun\n\nafter"},
        {"<h2 class=\"bb_tag\">About</h2>Text", "About\n\nText"},
        {"a<span>b</span>c", "abc"},
        {"x<script>alert('<b>')</script>y<style>p{}</style>z", "xyz"},
        {"before<!-- a <b> comment -->after", "beforeafter"},
        {"Tom &amp; Jerry &lt;3 &quot;ok&quot; &#39;s &#x263A; &nbsp;end",
         "Tom & Jerry <3 \"ok\" 's ☺ end"},
        {"&lt;b&gt;shown, not bold&lt;/b&gt;", "<b>shown, not bold</b>"},
        {"Rock &mdash; Roll&trade; &hellip; &copy; &reg;", "Rock — Roll™ … © ®"},
        {"5 < 6 and 7 > 2 & so on", "5 < 6 and 7 > 2 & so on"},
        {"&unknown; &#0; &#xD800; &#99999999; &", "&unknown; &#0; &#xD800; &#99999999; &"},
        {"  <p>  spaced   out  </p>  ", "spaced out"},
        {"an unfinished <a href=", "an unfinished"},
        {"<p></p><br><div></div>", ""},
    };
    for (const auto& row : rows) {
        // The check below does not stop the loop, so the trace tells which row's markup failed.
        SCOPED_TRACE(row.markup);
        // Both sides are read as UTF-8 because the rows hold Persian words and symbols.
        EXPECT_EQ(textWithoutMarkup(QString::fromUtf8(row.markup)), QString::fromUtf8(row.text));
    }
}

}  // namespace
}  // namespace quillarene
