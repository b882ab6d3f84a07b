// As qt_core.h, plus the Gui and Quick headers of the interface layers.
#pragma once

#include "qt_core.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
