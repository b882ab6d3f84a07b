#include "support/scripted_player.h"

#include <QMetaObject>

namespace quillarene::test {

quint64 ScriptedPlayer::setUrl(const QString& address, Done done) {
    const quint64 load = ++loads_;
    if (address.contains(QStringLiteral("hang"))) return load;
    QMetaObject::invokeMethod(
        this,
        [this, address, load, done = std::move(done)] {
            if (address.contains(QStringLiteral("fail")))
                emit failed(load, QStringLiteral("پخش نشد"));
            if (done) done();
        },
        Qt::QueuedConnection);
    return load;
}

void ScriptedPlayer::later(Done done) {
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done)] {
            if (done) done();
        },
        Qt::QueuedConnection);
}

}  // namespace quillarene::test
