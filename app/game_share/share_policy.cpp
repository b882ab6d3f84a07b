#include "game_share/share_policy.h"

#include <QRegularExpression>
#include <QStringList>

#include "base/text_match.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

QString backslashed(QString path) {
    path.replace(u'/', u'\\');
    while (path.endsWith(u'\\')) path.chop(1);
    return path;
}

// The folder's segments below the drive with "." and empty segments dropped and ".." applied;
// nothing when ".." would climb above the drive root.
std::optional<QStringList> resolvedSegments(const QString& afterDrive) {
    QStringList out;
    for (const QString& segment : afterDrive.split(u'\\')) {
        if (segment.isEmpty() || segment == u'.') continue;
        if (segment == QLatin1String("..")) {
            if (out.isEmpty()) return std::nullopt;
            out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out;
}

// A name Windows opens as written: trailing dots and spaces are dropped by Windows
// ("Windows." opens Windows), ":" names a stream ("Users::$INDEX_ALLOCATION" opens Users).
bool isPlainName(const QString& segment) {
    if (segment.endsWith(u'.') || segment.endsWith(u' ')) return false;
    for (QChar c : segment) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u':' || u == u'<' || u == u'>' || u == u'"' || u == u'|' ||
            u == u'?' || u == u'*')
            return false;
    }
    return true;
}

}  // namespace

bool isShareableDir(const QString& dir) {
    const QString d = backslashed(dir);
    if (!startsWithDriveRoot(d) || d.size() < 4 || d.at(3) == u'\\') return false;
    const auto segments = resolvedSegments(d.mid(3));
    if (!segments || segments->isEmpty()) return false;
    for (const QString& segment : *segments)
        if (!isPlainName(segment)) return false;
    static const QStringList kProtected = {
        "windows",     "program files", "program files (x86)",      "users",
        "programdata", "$recycle.bin",  "system volume information"};
    const QString top = segments->first().toLower();
    if (segments->size() == 1) {
        // A short name like PROGRA~1 may stand for any protected folder.
        if (kProtected.contains(top) || top.contains(u'~')) return false;
    }
    return top != QLatin1String("windows");
}

std::optional<LaunchSpec> launchSpecFromLaunchItem(const LaunchItem& item, const QString& dir) {
    QString exe = item.target;
    exe.replace(u'/', u'\\');
    const QString folder = backslashed(dir);
    if (!startsWithDriveRoot(exe) || folder.isEmpty()) return std::nullopt;
    if (!exe.toLower().startsWith(folder.toLower() + u'\\')) return std::nullopt;
    QString relative = exe.mid(folder.size() + 1);
    relative.replace(u'\\', u'/');
    if (!isSafeRelativePath(relative)) return std::nullopt;

    QString kind;
    for (QChar c : item.kind.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-')
            kind.append(c);
    }
    if (kind.isEmpty()) kind = QStringLiteral("game");
    kind.truncate(20);

    LaunchSpec spec;
    spec.exe = relative;
    // The reader refuses a NUL, so such args would cost the whole launch description.
    spec.args = item.args.size() <= 300 && !item.args.contains(QChar(0)) ? item.args : QString();
    spec.cat = item.cat == QLatin1String("game") ? QStringLiteral("game") : QStringLiteral("app");
    spec.kind = kind;
    return spec;
}

std::optional<ShareableGame> ShareableGame::fromItem(const LaunchItem& item) {
    const std::optional<QString> raw = item.installDir();
    if (!raw || !isShareableDir(*raw)) return std::nullopt;
    const QString d = backslashed(*raw);
    const QStringList rawSegments = d.mid(3).split(u'\\', Qt::SkipEmptyParts);
    const auto segments = resolvedSegments(d.mid(3));
    if (!segments || segments->isEmpty()) return std::nullopt;
    // Served and checked in one form, so what was judged is what is opened.
    const QString dir = d.left(3) + segments->join(u'\\');

    ShareableGame game;
    game.dir = dir;
    game.folderName = segments->last();
    if (item.steamAppId) {
        // Exactly <library>\steamapps\common\<folder>: a folder name that climbs or names
        // another level is not a Steam install.
        for (const QString& s : rawSegments)
            if (s == u'.' || s == QLatin1String("..")) return std::nullopt;
        if (segments->size() < 2 ||
            segments->at(segments->size() - 2).toLower() != QLatin1String("common"))
            return std::nullopt;
        const QStringList library = QStringList{d.left(2)} + segments->mid(0, segments->size() - 2);
        game.acfPath =
            library.join(u'\\') + u'\\' + steamManifestName(QString::number(*item.steamAppId));
    } else {
        game.launch = launchSpecFromLaunchItem(item, dir);
    }
    return game;
}

std::optional<qint64> transferTokenExpiry(const QString& token) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) return std::nullopt;
    return decimalValue(parts[1], 18);
}

bool checkTransferToken(const QString& dst, const QString& key, qint64 nowMs,
                        const QString& sourceId, const QByteArray& keyBytes, const QString& token) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) return false;
    const QString& mac = parts[2];
    if (mac.size() != 64) return false;
    const std::optional<qint64> expiry = transferTokenExpiry(token);
    if (!expiry || *expiry < nowMs) return false;
    static const QRegularExpression kId = anchoredRegex("[A-Za-z0-9_-]{8,40}");
    if (!fullMatch(kId, parts[0])) return false;
    // With no secret anyone could compute the MAC.
    if (keyBytes.isEmpty()) return false;
    const QString text = QStringLiteral("xfer|") + parts[0] + u'|' + sourceId + u'|' + dst + u'|' +
                         key + u'|' + QString::number(*expiry);
    return constantTimeEquals(mac, hexOf(hmacSha256(keyBytes, text)));
}

}  // namespace quillarene
