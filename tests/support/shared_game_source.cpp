#include "support/shared_game_source.h"

#include <QDir>
#include <QMessageAuthenticationCode>

namespace quillarene::test {

QString hubTransferToken(const QString& source, const QString& dst, const QString& key,
                         qint64 expiry, const QByteArray& secret, const QString& id) {
    const QString text =
        "xfer|" + id + "|" + source + "|" + dst + "|" + key + "|" + QString::number(expiry);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(text.toUtf8(), secret, QCryptographicHash::Sha256);
    return id + "." + QString::number(expiry) + "." + QString::fromLatin1(mac.toHex());
}

SharedGameSource::SharedGameSource(QString sourceId, QByteArray secret)
    : sourceId_(std::move(sourceId)), secret_(std::move(secret)) {}

bool SharedGameSource::start() {
    files_.mapDrive(u'D', tmp_.path());
    QDir().mkpath(gameDir());
    game_.dir = QStringLiteral("D:\\Games\\Quill");
    game_.folderName = QStringLiteral("Quill");
    game_.launch = LaunchSpec{"quill.exe", "-windowed", "game", "local"};
    server_ = std::make_unique<GameTransferServer>(
        sourceId_,
        [this](const QString& key) -> std::optional<ShareableGame> {
            if (key == QLatin1String("local:quill")) return game_;
            return std::nullopt;
        },
        [this] { return secret_; });
    server_->setPort(0);
    server_->setBindAddress(QHostAddress::LocalHost);
    server_->setPcFiles(files_);
    return server_->start();
}

}  // namespace quillarene::test
