/*
 * Saves what a window shows as indented text, to be read beside its picture. A recursive walk
 * starts at the content item, writes one line for an item and goes on to its children two spaces
 * deeper. An invisible item is left out together with everything below it.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTextStream>

namespace quillarene::test {

// Writes the window's visible item tree, one item a line (type, name, scene rectangle and
// text), under the build folder's gallery/ beside the pictures.
inline void dumpItemTree(QQuickWindow* window, const QString& file) {
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    // Opening a file does not create its folder, so the folder is made first.
    QDir().mkpath(dir);
    QFile out(dir + QLatin1Char('/') + file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream stream(&out);
    // The walk calls itself, which a plain auto lambda cannot do by its own name.
    std::function<void(QQuickItem*, int)> walk = [&](QQuickItem* item, int depth) {
        if (!item->isVisible()) return;
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        stream << QString(depth * 2, QLatin1Char(' ')) << item->metaObject()->className();
        if (!item->objectName().isEmpty()) stream << " \"" << item->objectName() << '"';
        stream << QStringLiteral(" [%1,%2 %3x%4]")
                      .arg(r.x(), 0, 'f', 0)
                      .arg(r.y(), 0, 'f', 0)
                      .arg(r.width(), 0, 'f', 0)
                      .arg(r.height(), 0, 'f', 0);
        const QVariant text = item->property("text");
        if (text.isValid() && !text.toString().isEmpty()) stream << " text=" << text.toString();
        stream << '\n';
        for (QQuickItem* child : item->childItems()) walk(child, depth + 1);
    };
    walk(window->contentItem(), 0);
}

}  // namespace quillarene::test
