/*
 * Turns script text and argument lists into the characters a Windows process receives. psArguments
 * passes a script through psEncode so that its quotes and line breaks never meet command-line
 * splitting, and psDecode reverses that step. The joined command line and its length both rest on
 * windowsArgQuote, so they agree on quoting. No function here keeps state.
 */
#include "game_share/library/powershell.h"

#include <QByteArray>

namespace quillarene {
namespace {

bool isPsSingleQuote(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0027 || (u >= 0x2018 && u <= 0x201B);
}

}  // namespace

QString psLiteral(const QString& value) {
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    for (const QChar c : value) {
        out += c;
        // The quote is doubled with itself, not with U+0027: a’b becomes 'a’’b'.
        if (isPsSingleQuote(c)) out += c;
    }
    out += u'\'';
    return out;
}

QString psEncode(const QString& script) {
    QByteArray bytes;
    bytes.reserve(script.size() * 2);
    for (const QChar c : script) {
        const char16_t u = c.unicode();
        // Low byte first whatever the host's byte order: "A" (U+0041) gives 41 00. Surrogate pairs
        // pass through as two units.
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    return QString::fromLatin1(bytes.toBase64());
}

QString psDecode(const QString& encoded) {
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An odd byte count cannot be whole UTF-16 units. The empty result looks the same as a decoded
    // empty script.
    if (!decoded || decoded.decoded.size() % 2 != 0) return {};
    QString out;
    out.reserve(decoded.decoded.size() / 2);
    for (qsizetype i = 0; i + 1 < decoded.decoded.size(); i += 2) {
        // Unsigned, because a negative char would be sign-extended and overwrite the high byte in
        // the OR below.
        const auto lo = static_cast<unsigned char>(decoded.decoded[i]);
        const auto hi = static_cast<unsigned char>(decoded.decoded[i + 1]);
        out += QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return out;
}

QStringList psArguments(const QString& script) {
    // -InputFormat None: PowerShell does not wait on its standard input for commands.
    return {QStringLiteral("-NoProfile"),       QStringLiteral("-NonInteractive"),
            QStringLiteral("-InputFormat"),     QStringLiteral("None"),
            QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-EncodedCommand"),  psEncode(script)};
}

QString windowsArgQuote(const QString& argument) {
    const bool needsQuotes = argument.isEmpty() || argument.contains(u' ') ||
                             argument.contains(u'\t') || argument.contains(u'\n') ||
                             argument.contains(u'\v') || argument.contains(u'"');
    if (!needsQuotes) return argument;
    QString out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes are held back until the next character shows their meaning. One before a
            // quote becomes three: two for the backslash itself, one to escape the quote.
            out += QString(backslashes * 2 + 1, u'\\');
        } else {
            out += QString(backslashes, u'\\');
        }
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote are doubled so they stay backslashes.
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

QString windowsCommandLine(const QStringList& arguments) {
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString& a : arguments) quoted << windowsArgQuote(a);
    return quoted.join(u' ');
}

qsizetype windowsCommandLineLength(const QString& program, const QStringList& arguments) {
    // Counts what windowsCommandLine would give with the program as first argument, one space
    // before each further argument, without building the string.
    qsizetype length = windowsArgQuote(program).size();
    for (const QString& a : arguments) length += 1 + windowsArgQuote(a).size();
    return length;
}

}  // namespace quillarene
