#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <span>

class QPainter;
class QRectF;
class QColor;

namespace quillarene {

// The rounded Material Icons font that scripts/setup installs; ui/style/fonts.cpp registers it.
inline constexpr const char* kIconFontFamily = "Material Icons Round";
inline constexpr const char* kIconFontFile = ":/fonts/material-icons-round.woff";

// One icon of the font: its Material name and its private-use codepoint.
struct IconEntry {
    const char* name;
    char32_t codepoint;
};

// Every icon the screens use, sorted by name.
std::span<const IconEntry> iconTable();
std::optional<char32_t> iconCodepoint(QStringView name);
// The icon's character, or an empty text for an unknown name (which then draws nothing).
QString iconText(QStringView name);
// The icon font at a logical pixel size that may be fractional (20.24).
QFont iconFont(double size);
// Draws the icon centred in box, sized by size; an unknown name draws nothing.
void paintIcon(QPainter* painter, QStringView name, const QColor& color, const QRectF& box,
               double size);

// What QML reads as `Icons` (the Icon element uses it).
class Icons : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QStringList names READ names CONSTANT)
public:
    explicit Icons(QObject* parent = nullptr) : QObject(parent) {}
    QString family() const { return QString::fromLatin1(kIconFontFamily); }
    QStringList names() const;
    Q_INVOKABLE QString glyph(const QString& name) const { return iconText(name); }
    Q_INVOKABLE QFont font(double size) const { return iconFont(size); }
};

}  // namespace quillarene
