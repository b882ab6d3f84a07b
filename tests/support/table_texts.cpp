#include "support/table_texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace quillarene::test {

namespace {

bool hasPersianLetter(const QString& text) {
    for (const QChar c : text)
        if (c.isLetter() && c.script() == QChar::Script_Arabic) return true;
    return false;
}

// The C++ string literal that opens at source[at] ("\""), escapes decoded; `at` ends after it.
QString readLiteral(const QString& source, qsizetype& at) {
    QString out;
    for (++at; at < source.size() && source[at] != u'"'; ++at) {
        if (source[at] != u'\\' || at + 1 >= source.size()) {
            out.append(source[at]);
            continue;
        }
        const QChar e = source[++at];
        if (e == u'n') {
            out.append(u'\n');
        } else if (e == u't') {
            out.append(u'\t');
        } else if (e == u'u' && at + 4 < source.size()) {
            out.append(QChar(source.mid(at + 1, 4).toUShort(nullptr, 16)));
            at += 4;
        } else {
            out.append(e);  // \\, \", \'
        }
    }
    ++at;
    return out;
}

void readTable(const QString& path, QList<TableText>& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString source = QString::fromUtf8(file.readAll());
    const QString opener = QStringLiteral("QStringLiteral(");
    for (qsizetype at = source.indexOf(opener); at >= 0; at = source.indexOf(opener, at)) {
        const int line = int(source.left(at).count(u'\n')) + 1;
        at += opener.size();
        QString text;
        // The literals up to the closing parenthesis, joined as the compiler joins them.
        while (at < source.size() && source[at] != u')') {
            if (source[at] == u'"')
                text += readLiteral(source, at);
            else
                ++at;
        }
        if (hasPersianLetter(text))
            out.append(
                {text,
                 QDir(QStringLiteral(QUILLARENE_TEST_SOURCE_DIR "/..")).relativeFilePath(path) +
                     QLatin1Char(':') + QString::number(line)});
    }
}

}  // namespace

QList<TableText> persianTableTexts() {
    QList<TableText> out;
    QDirIterator it(QStringLiteral(QUILLARENE_TEST_SOURCE_DIR "/../app"), {"*texts.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) paths << it.next();
    paths.sort();
    for (const QString& path : paths) readTable(path, out);
    return out;
}

}  // namespace quillarene::test
