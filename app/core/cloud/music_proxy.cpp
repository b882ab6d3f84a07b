#include "core/cloud/music_proxy.h"

namespace quillarene {

namespace {

std::optional<MusicProxy>& proxySlot() {
    static std::optional<MusicProxy> proxy;
    return proxy;
}

}  // namespace

void configureMusicProxy(const std::optional<QString>& base, const std::optional<QString>& key) {
    QString b = base.value_or(QString()).trimmed();
    const QString k = key.value_or(QString()).trimmed();
    if (b.isEmpty() || k.isEmpty() || !b.startsWith(QLatin1String("https://"))) {
        proxySlot().reset();
        return;
    }
    if (b.endsWith(QLatin1Char('/'))) b.chop(1);
    proxySlot() = MusicProxy{b, k};
}

std::optional<MusicProxy> musicProxy() { return proxySlot(); }

}  // namespace quillarene
