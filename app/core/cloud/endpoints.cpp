#include "core/cloud/endpoints.h"

namespace quillarene {

namespace {

QString& apiBaseSlot() {
    static QString base = QString::fromLatin1(Endpoints::kDefaultApiBase);
    return base;
}

QString& webBaseSlot() {
    static QString base = QString::fromLatin1(Endpoints::kDefaultWebBase);
    return base;
}

}  // namespace

QString Endpoints::webBase() { return webBaseSlot(); }

void Endpoints::setWebBase(const QString& origin) {
    QString base = origin.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    webBaseSlot() = base.isEmpty() ? QString::fromLatin1(kDefaultWebBase) : base;
}

QString Endpoints::apiBase() { return apiBaseSlot(); }

void Endpoints::setApiBase(const QString& origin) {
    QString base = origin.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    apiBaseSlot() = base.isEmpty() ? QString::fromLatin1(kDefaultApiBase) : base;
}

bool Endpoints::takeApiBaseFromEnvironment(bool developer) {
    if (!developer) return false;
    const QString origin = qEnvironmentVariable(kApiBaseVariable).trimmed();
    if (origin.isEmpty()) return false;
    setApiBase(origin);
    return true;
}

std::optional<QString> mediaUrl(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    if (path->startsWith(QLatin1String("http"))) return *path;
    return Endpoints::apiBase() + *path;
}

}  // namespace quillarene
