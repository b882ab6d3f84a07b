/*
 * Checks the quoting and encoding helpers by undoing them: two small readers take a PowerShell
 * literal or a Windows command line apart by the receiving side's rules, and the result must equal
 * the input. psDecode plays that part for encoded scripts. Fixed strings beside the round trips
 * pin the exact output, since a writer and a reader could share one mistake.
 */
#include <gtest/gtest.h>

#include "game_share/library/powershell.h"

using namespace quillarene;

namespace {

// How the Microsoft C runtime (CommandLineToArgvW) splits a command line.
QStringList splitLikeWindows(const QString& line) {
    QStringList out;
    QString current;
    // any marks that an argument has begun even if it holds no characters, so "" yields an empty
    // argument while a run of blanks yields none.
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line.at(i);
        if (c == u'\\') {
            qsizetype n = 0;
            while (i < line.size() && line.at(i) == u'\\') ++n, ++i;
            if (i < line.size() && line.at(i) == u'"') {
                // Before a quote, backslashes count in pairs: five give two and a literal quote,
                // while four give two and leave the quote for the next turn, where it opens or
                // closes a quoted part.
                current += QString(n / 2, u'\\');
                if (n % 2) {
                    current += u'"';
                    ++i;
                }
            } else {
                current += QString(n, u'\\');
            }
            any = true;
            continue;
        }
        if (c == u'"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == u' ' || c == u'\t') && !inQuotes) {
            if (any) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
        ++i;
    }
    if (any) out << current;
    return out;
}

// A PowerShell single-quoted literal read back: any of its quote characters doubled is one.
std::optional<QString> readPsLiteral(const QString& literal) {
    const auto isQuote = [](QChar c) {
        return c == u'\'' || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B);
    };
    if (literal.size() < 2 || !isQuote(literal.front()) || !isQuote(literal.back())) return {};
    QString out;
    for (qsizetype i = 1; i < literal.size() - 1; ++i) {
        const QChar c = literal.at(i);
        if (isQuote(c)) {
            // The partner has to lie before the closing quote: '''' reads as one quote, while '''
            // has no partner left and is refused.
            if (i + 1 >= literal.size() - 1 || !isQuote(literal.at(i + 1)))
                return {};  // ends early
            ++i;
        }
        out += c;
    }
    return out;
}

}  // namespace

TEST(PsLiteral, DoublesEveryQuoteCharacterPowerShellAccepts) {
    EXPECT_EQ(psLiteral("C:\\It's\\a.exe"), "'C:\\It''s\\a.exe'");
    EXPECT_EQ(psLiteral(QString::fromUtf8("Tom’s Game")), QString::fromUtf8("'Tom’’s Game'"));
    EXPECT_EQ(psLiteral(QString::fromUtf8("‘a‚b‛c")), QString::fromUtf8("'‘‘a‚‚b‛‛c'"));
    EXPECT_EQ(psLiteral(""), "''");
    EXPECT_EQ(psLiteral("say \"hi\" $env:x"), "'say \"hi\" $env:x'");

    // Values made of quotes alone are the hard case: two quotes become six, and each kind of curly
    // quote must come back as itself.
    const QString values[] = {QString::fromUtf8("C:\\Program Files\\Tom’s Editor\\’’x’"), "'", "''",
                              QString::fromUtf8("‛'‘’‚")};
    for (const QString& v : values) EXPECT_EQ(readPsLiteral(psLiteral(v)), v);
}

TEST(PsEncode, Utf16LittleEndianBase64) {
    // "ab" is 61 00 62 00.
    EXPECT_EQ(psEncode("ab"), "YQBiAA==");
    const QString script = QString::fromUtf8("Write-Output 'تاک ’ ok'");
    EXPECT_EQ(psDecode(psEncode(script)), script);
    EXPECT_EQ(psArguments("x"),
              (QStringList{"-NoProfile", "-NonInteractive", "-InputFormat", "None",
                           "-ExecutionPolicy", "Bypass", "-EncodedCommand", psEncode("x")}));
}

TEST(WindowsCommandLine, SplitsBackIntoTheSameArguments) {
    // The empty argument and those with blanks survive the split only inside quotes, and there a
    // trailing backslash must be doubled or it would escape the closing quote.
    const QStringList args = {"--open",     "C:\\My Files\\a b.txt",    "",
                              "say \"hi\"", "C:\\trailing\\",           "C:\\with space\\",
                              "a\\\\\"b",   QString::fromUtf8("Tom’s"), "tab\there"};
    const QString line = windowsCommandLine(args);
    EXPECT_EQ(splitLikeWindows(line), args) << line.toStdString();
    EXPECT_EQ(windowsArgQuote("plain"), "plain");
    EXPECT_EQ(windowsArgQuote("a b"), "\"a b\"");
    EXPECT_EQ(windowsArgQuote("x\\ y\\"), "\"x\\ y\\\\\"");
}
