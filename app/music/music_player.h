#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace quillarene {

// The audio player the play queue drives. No call fails: a step reports its end through done,
// and what the customer must see arrives as a Persian text on failed. Every event names the
// load it belongs to, so a listener can drop what a replaced load still reports.
class MusicPlayer : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using QObject::QObject;
    ~MusicPlayer() override = default;

    // Starts a load and answers its id at once; done runs when the load succeeded or every
    // candidate failed. A loaded stream waits paused until play.
    virtual quint64 setUrl(const QString& address, Done done) = 0;
    virtual void play(Done done) = 0;
    virtual void pause(Done done) = 0;
    virtual void stop(Done done) = 0;
    virtual void seek(qint64 ms, Done done) = 0;
    virtual void setVolume(double value, Done done) = 0;
    // None while not ready or when the player knows no position.
    virtual std::optional<qint64> position() const = 0;
    virtual bool ready() const = 0;

signals:
    // The stream of load `load` played to its end.
    void completed(quint64 load);
    // A failure text of load `load`.
    void failed(quint64 load, const QString& text);
};

}  // namespace quillarene
