/*
 * Reads launch items out of loosely typed JSON and derives what the launcher shows and starts from
 * an item: image addresses, a store label, an install folder and an argument list. Manager data
 * passes through jsonTextForm before it reaches the item's fields. The address functions return
 * candidates in order of preference, leaving out sources the item lacks. Nothing here changes
 * shared state, and withIcon hands back a changed copy.
 */
#include "game_share/library/launch_item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QRegularExpression>
#include <QVariant>

#include "game_share/library/game_share_texts.h"
#include "lan/frame.h"

namespace quillarene {

// Null and missing give nothing, while an empty string gives an empty text; fromManager relies on
// that difference when it picks an id.
std::optional<QString> jsonTextForm(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null:
            return std::nullopt;
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            // Integers go through LongLong because a double would round some values beyond 2^53,
            // which would alter a large id.
            const QVariant v = value.toVariant();
            if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
            return jsonNumberText(value.toDouble());
        }
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

std::optional<LaunchItem> LaunchItem::fromManager(const QJsonObject& app) {
    const auto text = [&](const char* key) {
        return jsonTextForm(app.value(QLatin1String(key))).value_or(QString());
    };
    const QString name = text("name").trimmed();
    const QString target = text("exe").trimmed();
    if (name.isEmpty() || target.isEmpty()) return std::nullopt;

    LaunchItem item;
    const auto id = jsonTextForm(app.value(QLatin1String("id")));
    // The name stands in when the id is missing or null, so renaming such an application also
    // changes its id. A numeric id 7 gives "m:7".
    item.id = QStringLiteral("m:") + (id ? *id : name);
    item.name = name;
    item.target = target;
    item.args = text("args");
    const QString image = text("image").trimmed();
    if (!image.isEmpty()) item.image = image;
    // The comparison is by JSON type too: the text "true" or the number 1 leaves this false.
    item.runAsAdmin = app.value(QLatin1String("admin")) == QJsonValue(true);
    return item;
}

LaunchItem LaunchItem::withIcon(const QString& path) const {
    LaunchItem copy = *this;
    copy.iconFile = path;
    return copy;
}

bool hasUriScheme(const QString& text) {
    // Requiring "://" keeps a Windows path such as C:\Games from passing as a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

std::optional<QString> mediaUrlFor(const QString& apiBase, const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    if (text->startsWith(QLatin1String("http"))) return *text;
    // No slash is inserted, so either the origin or the path has to carry it.
    return apiBase + *text;
}

namespace {

std::optional<QString> ownImageUrl(const LaunchItem& item, const ImageHosts& hosts) {
    if (!item.image) return std::nullopt;
    // Checked before mediaUrlFor, which would put the API origin in front of an address whose
    // scheme does not start with "http".
    if (hasUriScheme(*item.image)) return *item.image;
    return mediaUrlFor(hosts.apiBase, item.image);
}

QString steamArt(const ImageHosts& hosts, qint64 appId, const char* file) {
    return hosts.steamCdn + QStringLiteral("/steam/apps/") + QString::number(appId) + u'/' +
           QLatin1String(file);
}

void addIf(QStringList& out, const std::optional<QString>& url) {
    if (url) out << *url;
}

}  // namespace

QStringList LaunchItem::coverUrls(const ImageHosts& hosts,
                                  const std::optional<QString>& infoCover) const {
    QStringList out;
    addIf(out, ownImageUrl(*this, hosts));
    if (steamAppId) out << steamArt(hosts, *steamAppId, "header.jpg");
    addIf(out, mediaUrlFor(hosts.apiBase, infoCover));
    return out;
}

QStringList heroArtUrls(const LaunchItem& item, const ImageHosts& hosts,
                        const std::optional<QString>& infoFirstScreenshot,
                        const std::optional<QString>& infoCover) {
    QStringList out;
    addIf(out, mediaUrlFor(hosts.apiBase, infoFirstScreenshot));
    if (item.steamAppId) out << steamArt(hosts, *item.steamAppId, "library_hero.jpg");
    addIf(out, mediaUrlFor(hosts.apiBase, infoCover));
    if (item.steamAppId) out << steamArt(hosts, *item.steamAppId, "header.jpg");
    addIf(out, ownImageUrl(item, hosts));
    return out;
}

QString LaunchItem::storeLabel() const {
    if (steamAppId) return QStringLiteral("Steam");
    static const QList<std::pair<QString, QString>> stores = {
        {QStringLiteral("epic"), QStringLiteral("Epic")},
        {QStringLiteral("gog"), QStringLiteral("GOG")},
        {QStringLiteral("ubisoft"), QStringLiteral("Ubisoft")},
        {QStringLiteral("ea"), QStringLiteral("EA")},
        {QStringLiteral("battlenet"), QStringLiteral("Battle.net")},
        {QStringLiteral("riot"), QStringLiteral("Riot")},
    };
    for (const auto& [k, label] : stores)
        if (kind == k) return label;
    // A shortcut found in a game folder has cat "game" but kind "app", so it gets the application
    // label.
    if (kind != QLatin1String("app") && cat == QLatin1String("game")) return game_texts::kStoreGame;
    return game_texts::kStoreApp;
}

std::optional<QString> LaunchItem::installDir() const {
    // An installPath that is set but blank still hides workDir; the folder then comes from target.
    const std::optional<QString>& folder = installPath ? installPath : workDir;
    if (folder && !folder->trimmed().isEmpty()) return folder->trimmed();
    if (!target.contains(QLatin1String("://")) &&
        (target.contains(u'\\') || target.contains(u'/'))) {
        const qsizetype cut = std::max(target.lastIndexOf(u'\\'), target.lastIndexOf(u'/'));
        // For C:\game.exe the cut is 2 and nothing is returned, as "C:" alone does not name the
        // root folder. C:\Games\a.exe cuts at 8 and gives C:\Games.
        if (cut > 2) return target.left(cut);
    }
    return std::nullopt;
}

QString fnv1aHex(const QString& text) {
    quint32 hash = 0x811C9DC5u;
    // Lower-casing first gives paths that differ in case the same hash. Local item ids are built
    // from it, so another hash would change those ids.
    for (const char byte : text.toLower().toUtf8()) {
        // Where char is signed, a byte above 0x7F would otherwise sign-extend and flip the upper
        // hash bits.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QStringList splitArgs(const QString& args) {
    QStringList out;
    QString current;
    bool inQuotes = false;
    bool quoteSeen = false;
    const auto flush = [&] {
        // quoteSeen lets an explicit "" through as an empty argument, while repeated spaces add
        // none.
        if (!current.isEmpty() || quoteSeen) out << current;
        current.clear();
        quoteSeen = false;
    };
    for (const QChar c : args) {
        if (c == u'"') {
            // Quotes may open and close inside a word: x"a b"y gives the single argument xa by. An
            // unclosed quote runs to the end of the text.
            inQuotes = !inQuotes;
            quoteSeen = true;
        } else if (c == u' ' && !inQuotes) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

}  // namespace quillarene
