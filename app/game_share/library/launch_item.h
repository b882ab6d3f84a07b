#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillarene {

// Where card images come from: the cloud API's origin (for relative media paths) and the
// Steam image CDN. Both are deployment settings.
struct ImageHosts {
    QString apiBase;
    QString steamCdn = QStringLiteral("https://cdn.akamai.steamstatic.com");
};

// One thing the customer can start from the home launcher. A value: a changed item is a copy.
struct LaunchItem {
    QString id;
    QString name;
    QString target;  // an absolute executable path, or a URI with a scheme
    QString args;    // split by splitArgs at start
    std::optional<QString> image;
    std::optional<qint64> steamAppId;
    QString kind;  // "", "app", "game", "epic", "gog", "ubisoft", "plugin", or a copied kind
    QString cat;   // "game", "app" or ""
    std::optional<QString> exePath;
    std::optional<QString> workDir;
    std::optional<QString> iconFile;
    std::optional<qint64> buildId;
    std::optional<qint64> sizeOnDisk;
    std::optional<QString> installPath;
    bool runAsAdmin = false;

    // A manager-defined application from the hub's "apps" list; nothing without a name or an
    // executable. Odd value types are read by their text form.
    static std::optional<LaunchItem> fromManager(const QJsonObject& app);

    LaunchItem withIcon(const QString& path) const;

    // Image addresses for the library card, best first; infoCover is the catalogue's cover.
    QStringList coverUrls(const ImageHosts& hosts,
                          const std::optional<QString>& infoCover = std::nullopt) const;
    // The store badge text.
    QString storeLabel() const;
    // The install folder, or nothing.
    std::optional<QString> installDir() const;

    bool operator==(const LaunchItem&) const = default;
};

// Hero image addresses for the detail page and the launcher's hero, best first.
QStringList heroArtUrls(const LaunchItem& item, const ImageHosts& hosts,
                        const std::optional<QString>& infoFirstScreenshot,
                        const std::optional<QString>& infoCover);

// A media path made absolute against the API origin; full http(s) addresses stay.
std::optional<QString> mediaUrlFor(const QString& apiBase, const std::optional<QString>& text);

// True when text begins with a URI scheme and "://".
bool hasUriScheme(const QString& text);

// 32-bit FNV-1a of the lower-cased text's UTF-8 bytes, 8 lower-case hex digits.
QString fnv1aHex(const QString& text);

// The argument list of an argument string: spaces separate, double quotes group.
QStringList splitArgs(const QString& args);

// The text form of a JSON value: texts as they are, numbers without a needless ".0" for
// integers, nothing for a missing or null value.
std::optional<QString> jsonTextForm(const QJsonValue& value);

}  // namespace quillarene
