#pragma once

#include <QString>
#include <QStringList>

namespace quillarene {

// A value as a PowerShell single-quoted literal. PowerShell takes U+0027 and the typographic
// quotes U+2018 to U+201B alike as single quotes, so every one of them is doubled; otherwise a
// path such as "Tom’s Game" would end the literal early.
QString psLiteral(const QString& value);

// Base64 of the script's UTF-16 little-endian bytes, as -EncodedCommand wants it.
QString psEncode(const QString& script);
// The script back from its -EncodedCommand text; empty when it is not valid Base64.
QString psDecode(const QString& encoded);

// The first line of every script whose output is read: PowerShell then writes UTF-8 into the
// pipe, whatever the console's code page.
inline constexpr QLatin1String kPsUtf8Output{
    "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"};

// "-NoProfile", "-NonInteractive", "-InputFormat", "None", "-ExecutionPolicy", "Bypass",
// "-EncodedCommand", script.
QStringList psArguments(const QString& script);

// One argument as the Windows C runtime splits a command line (CommandLineToArgvW): quoted
// when empty or holding white space or a double quote, with backslashes doubled before quotes.
QString windowsArgQuote(const QString& argument);
// The arguments joined into one command line that splits back into the same arguments.
QString windowsCommandLine(const QStringList& arguments);

// Length of the command line CreateProcess gets for program and arguments, as QProcess
// quotes them; Windows refuses command lines of 32,767 characters or more.
qsizetype windowsCommandLineLength(const QString& program, const QStringList& arguments);
inline constexpr qsizetype kWindowsCommandLineMax = 32766;

}  // namespace quillarene
