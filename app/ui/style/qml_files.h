#pragma once

#include <QString>
#include <QUrl>

namespace quillarene {

// The Quillarene QML module's files sit flat under one folder of the resources, below an
// import root that Qt adds to every engine by itself only from 6.5 on.
inline constexpr char kQmlImportRoot[] = "qrc:/qt/qml";

inline QUrl qmlModuleFile(const QString& name) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Quillarene/") + name);
}

}  // namespace quillarene
