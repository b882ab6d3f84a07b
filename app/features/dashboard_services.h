#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace quillarene {

// Holds the dashboard's feeds (news, performance, hardware) for the life of the shell, so
// leaving and re-entering the home screen keeps what they have gathered. The shell creates it
// on first use; the dashboard screen starts the feeds.
class DashboardServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
public:
    explicit DashboardServices(QObject* parent = nullptr);
};

}  // namespace quillarene
