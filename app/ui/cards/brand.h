#pragma once

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

class QPainter;
class QQmlEngine;

namespace quillarene {

// The agent's own square pictures, drawn rather than shipped: "agent-icon-512.png" (the boot
// screen's mark) and "hub-icon-512.png" (the hub's mark in the lockup).
QImage brandImage(const QString& name, int side = 512);
void paintAgentIcon(QPainter& p, int side);
void paintHubIcon(QPainter& p, int side);

// Serves brandImage() to QML as image://brand/<name>.
class BrandImageProvider : public QQuickImageProvider {
public:
    BrandImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// The first character of a trimmed cafe name, "G" for an empty one.
QString initialOf(const QString& name);

// What QML reads as `Brand`: the picture addresses and the build line. Creating it registers the
// picture provider with its engine, so the addresses always resolve.
class Brand : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl agentIcon READ agentIcon CONSTANT)
    Q_PROPERTY(QUrl hubIcon READ hubIcon CONSTANT)
    Q_PROPERTY(QString buildStamp READ buildStamp CONSTANT)
    // The band at the window's bottom that the build stamp takes: screens keep clear of it.
    Q_PROPERTY(double stampReach READ stampReach CONSTANT)
    Q_PROPERTY(QString withMaker READ withMaker CONSTANT)
public:
    static constexpr const char* kProvider = "brand";

    explicit Brand(QObject* parent = nullptr) : QObject(parent) {}
    static void install(QQmlEngine& engine);

    QUrl agentIcon() const { return QUrl(QStringLiteral("image://brand/agent-icon-512.png")); }
    QUrl hubIcon() const { return QUrl(QStringLiteral("image://brand/hub-icon-512.png")); }
    QString buildStamp() const;
    // The stamp's 8 px margin, its line of 11 px type at 1.2 and a gap above it.
    static constexpr double kStampReach = 28;
    double stampReach() const { return kStampReach; }
    QString withMaker() const;
    Q_INVOKABLE QString initialOf(const QString& name) const { return quillarene::initialOf(name); }
};

}  // namespace quillarene
