#pragma once

#include <QQuickItem>
#include <QString>

#include "ui/text/text_direction.h"

namespace quillarene::test {

// What a text element lays out: for an AppText its text with its direction mark first.
inline QString shownText(QQuickItem* item) {
    return item ? TextDirection::shownTextProperty(item).read(item).toString() : QString();
}

}  // namespace quillarene::test
