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
    const ShareableGame game{QStringLiteral("D:\\Games\\Quill"), QStringLiteral("Quill"),
                             std::nullopt, LaunchSpec{"quill.exe", "-windowed", "game", "local"}};
    server_ = startLoopbackSource(sourceId_, QStringLiteral("local:quill"), game, secret_, files_);
    return server_ != nullptr;
}

std::unique_ptr<GameTransferServer> startLoopbackSource(const QString& sourceId, const QString& key,
                                                        ShareableGame game, QByteArray secret,
                                                        PcFiles files) {
    auto server = std::make_unique<GameTransferServer>(
        sourceId,
        [key, game](const QString& asked) -> std::optional<ShareableGame> {
            if (asked == key) return game;
            return std::nullopt;
        },
        [secret] { return secret; });
    server->setPort(0);
    server->setBindAddress(QHostAddress::LocalHost);
    server->setPcFiles(std::move(files));
    if (!server->start()) return nullptr;
    return server;
}

}  // namespace quillarene::test
