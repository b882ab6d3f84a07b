#pragma once

#include <QFile>
#include <QQuickItem>
#include <QString>
#include <QTextStream>

namespace quillarene::test {

// The shown part of an item tree, one item a line: type, name, scene box and text.
inline void dumpItems(QQuickItem* item, QTextStream& out, int depth = 0) {
    if (!item || !item->isVisible()) return;
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.section(QStringLiteral("_QML"), 0, 0);
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out << QString(depth * 2, QLatin1Char(' ')) << type;
    if (!item->objectName().isEmpty()) out << " #" << item->objectName();
    out << QStringLiteral(" [%1,%2 %3x%4]")
               .arg(box.x(), 0, 'f', 1)
               .arg(box.y(), 0, 'f', 1)
               .arg(box.width(), 0, 'f', 1)
               .arg(box.height(), 0, 'f', 1);
    if (!item->isEnabled()) out << " disabled";
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) out << " \"" << text.toString() << '"';
    out << '\n';
    for (QQuickItem* child : item->childItems()) dumpItems(child, out, depth + 1);
}

// Writes the tree under the build folder's gallery/, beside the pictures.
inline void writeItemDump(QQuickItem* root, const QString& file) {
    QFile f(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/") + file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    dumpItems(root, out);
}

}  // namespace quillarene::test
