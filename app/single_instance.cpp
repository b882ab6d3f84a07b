#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "base/platform.h"
#include "single_instance_win32.h"

namespace quillarene {

SingleInstanceGuard::SingleInstanceGuard(QString name, QString lockDir, QObject* parent)
    : QObject(parent), name_(std::move(name)), lockDir_(std::move(lockDir)) {
    if (lockDir_.isEmpty()) lockDir_ = QDir::tempPath();
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::acquire() {
    if constexpr (kWindowsBuild)
        return singleInstanceGuardWin32(name_.toStdWString(), kMainWindowTitleWin32);
    // The socket name carries the lock folder so separate folders never meet.
    const QString socketName =
        name_ + QLatin1Char('-') + QString::number(qHash(QDir(lockDir_).absolutePath()), 16);
    QDir().mkpath(lockDir_);
    lock_ = std::make_unique<QLockFile>(QDir(lockDir_).filePath(name_ + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);  // a lock whose process died is taken over
    if (!lock_->tryLock(0)) {
        lock_.reset();
        QLocalSocket socket;
        socket.connectToServer(socketName);
        if (socket.waitForConnected(1000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }
    server_ = std::make_unique<QLocalServer>();
    QLocalServer::removeServer(socketName);
    server_->listen(socketName);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // The request may already be buffered, or arrive together with the hang-up.
            auto consume = [this, s] {
                if (s->readAll().startsWith("raise")) emit raiseRequested();
            };
            connect(s, &QLocalSocket::readyRead, this, consume);
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (s->bytesAvailable() > 0) consume();
        }
    });
    return true;
}

}  // namespace quillarene
