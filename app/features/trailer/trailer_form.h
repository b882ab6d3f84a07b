#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace quillarene {

// The trailer's address to play: mp4, else webm, else hls.
QString trailerSourceOf(const QVariantMap& trailer);

// The trailer view's state: poster, playing, failed. The trailer comes in its JSON form
// ("name", "poster", "hls", "mp4", "webm"; a map or a JSON object).
class TrailerForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* artLibrary READ artLibrary WRITE setArtLibrary NOTIFY postersChanged)
    Q_PROPERTY(QVariant trailer READ trailer WRITE setTrailer NOTIFY trailerChanged)
    Q_PROPERTY(QStringList fallbackPosters READ fallbackPosters WRITE setFallbackPosters NOTIFY
                   postersChanged)
    Q_PROPERTY(QString source READ source NOTIFY trailerChanged)
    Q_PROPERTY(QUrl poster READ poster NOTIFY postersChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
public:
    explicit TrailerForm(QObject* parent = nullptr);

    QObject* artLibrary() const { return artLibrary_; }
    void setArtLibrary(QObject* library);
    QVariant trailer() const { return trailer_; }
    void setTrailer(const QVariant& trailer);
    QStringList fallbackPosters() const { return fallbackPosters_; }
    void setFallbackPosters(const QStringList& addresses);

    QString source() const { return source_; }
    // The poster addresses in order: the trailer's own, then the fallbacks.
    QStringList posterAddresses() const;
    // The picture being tried; empty once every address failed (the black box shows).
    QUrl poster() const;
    bool playing() const { return playing_; }
    bool failed() const { return failed_; }

    // A click on the play overlay; a failed trailer ignores it.
    Q_INVOKABLE void play();
    // The surface's failure callback: only the first call counts.
    Q_INVOKABLE void fail();
    // The current poster did not load: the next one is tried.
    Q_INVOKABLE void posterFailed();

signals:
    void trailerChanged();
    void postersChanged();
    void stateChanged();

private:
    QObject* artLibrary_ = nullptr;
    QVariant trailer_;
    QVariantMap fields_;
    QStringList fallbackPosters_;
    QString source_;
    int posterIndex_ = 0;
    bool playing_ = false;
    bool failed_ = false;
};

// The trailer's fixed texts, as QML reads them (`TrailerText.failed`).
class TrailerText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString failed READ failed CONSTANT)
public:
    explicit TrailerText(QObject* parent = nullptr) : QObject(parent) {}
    QString failed() const;
};

}  // namespace quillarene
