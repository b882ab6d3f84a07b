#include "game_share/library/steam_library.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include "game_share/library/local_library.h"
#include "game_share/library/reg_export.h"

namespace quillarene {
namespace {

using RE = QRegularExpression;
constexpr auto kCi = RE::CaseInsensitiveOption;

std::optional<qint64> positiveNumber(const QString& digits) {
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    if (!ok || n < 1) return std::nullopt;
    return n;
}

}  // namespace

QString vdfUnescape(QString value) {
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    value.replace(QLatin1String("\\\""), QLatin1String("\""));
    return value;
}

QStringList libraryFolderPaths(const QString& vdfText) {
    static const RE path(QStringLiteral("\"path\"\\s+\"((?:[^\"\\\\]|\\\\.)*)\""), kCi);
    QStringList out;
    QSet<QString> seen;
    auto it = path.globalMatch(vdfText);
    while (it.hasNext()) {
        const QString value = vdfUnescape(it.next().captured(1));
        if (value.isEmpty() || seen.contains(value)) continue;
        seen.insert(value);
        out << value;
    }
    return out;
}

bool isSteamToolAppId(qint64 appId) {
    static const QSet<qint64> tools = {228980, 1070560, 1391110, 1628350, 1493710, 2180100};
    return tools.contains(appId);
}

bool isSteamToolName(const QString& name) {
    const QString n = name.toLower();
    return n.contains(QLatin1String("steamworks")) || n.contains(QLatin1String("proton")) ||
           n.contains(QLatin1String("steam linux runtime")) ||
           n.contains(QLatin1String("redistributable")) || n == QLatin1String("steamvr");
}

std::optional<AcfAppIdName> acfAppIdName(const QString& acfText) {
    static const RE appId(QStringLiteral("\"appid\"\\s+\"(\\d+)\""), kCi);
    static const RE name(QStringLiteral("\"name\"\\s+\"((?:[^\"\\\\]|\\\\.)*)\""), kCi);
    const auto idMatch = appId.match(acfText);
    const auto nameMatch = name.match(acfText);
    if (!idMatch.hasMatch() || !nameMatch.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 id = idMatch.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    const QString display = vdfUnescape(nameMatch.captured(1)).trimmed();
    if (display.isEmpty()) return std::nullopt;
    if (isSteamToolAppId(id) || isSteamToolName(display)) return std::nullopt;
    return AcfAppIdName{id, display};
}

AcfInstallInfo acfInstallInfo(const QString& acfText) {
    static const RE installDir(QStringLiteral("\"installdir\"\\s+\"((?:[^\"\\\\]|\\\\.)*)\""), kCi);
    static const RE buildId(QStringLiteral("\"buildid\"\\s+\"(\\d+)\""), kCi);
    static const RE size(QStringLiteral("\"SizeOnDisk\"\\s+\"(\\d+)\""), kCi);
    AcfInstallInfo info;
    if (const auto m = buildId.match(acfText); m.hasMatch())
        info.buildId = positiveNumber(m.captured(1));
    if (const auto m = size.match(acfText); m.hasMatch())
        info.sizeOnDisk = positiveNumber(m.captured(1));
    if (const auto m = installDir.match(acfText); m.hasMatch()) {
        const QString raw = m.captured(1);
        if (!raw.trimmed().isEmpty()) info.installDir = vdfUnescape(raw).trimmed();
    }
    return info;
}

LaunchItem steamItem(const QString& root, const AcfAppIdName& app, const AcfInstallInfo& info,
                     const QString& steamCdn) {
    const QString id = QString::number(app.appId);
    LaunchItem item;
    item.id = QStringLiteral("steam:") + id;
    item.name = app.name;
    item.target = QStringLiteral("steam://rungameid/") + id;
    item.image =
        steamCdn + QStringLiteral("/steam/apps/") + id + QStringLiteral("/library_600x900.jpg");
    item.steamAppId = app.appId;
    item.buildId = info.buildId;
    item.sizeOnDisk = info.sizeOnDisk;
    if (info.installDir)
        item.installPath = root + QStringLiteral("\\steamapps\\common\\") + *info.installDir;
    return item;
}

SteamLibrary::SteamLibrary(ProcessRunner& runner, PcFiles files, QString steamCdn, QObject* parent)
    : QObject(parent), runner_(runner), files_(std::move(files)), steamCdn_(std::move(steamCdn)) {}

void SteamLibrary::registryInstallPath(std::function<void(std::optional<QString>)> done) {
    static const QString kKey = QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam");
    static const QString kName = QStringLiteral("InstallPath");
    QPointer<SteamLibrary> self(this);
    // The folder may hold letters the console's code page lacks: exported, where it can be.
    RegExport(files_,
              [this](const QStringList& arguments, std::function<void(const ProcessResult&)> ran) {
                  runner_.run(QStringLiteral("reg"), arguments, kRegTimeoutMs, this,
                              std::move(ran));
              })
        .tree(kKey, [self, done = std::move(done)](RegExport::Outcome outcome,
                                                   const QList<RegRecord>& records) {
            if (outcome == RegExport::Outcome::read) return done(firstRecordValue(records, kName));
            if (self) self->registryInstallPathListed(done);
        });
}

void SteamLibrary::registryInstallPathListed(std::function<void(std::optional<QString>)> done) {
    runner_.run(
        QStringLiteral("reg"),
        {QStringLiteral("query"), QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam"),
         QStringLiteral("/v"), QStringLiteral("InstallPath")},
        kRegTimeoutMs, this, [this, done = std::move(done)](const ProcessResult& r) {
            static const RE value(QStringLiteral("InstallPath\\s+REG_SZ\\s+(.+)"));
            if (!r.started || r.timedOut) return done(std::nullopt);
            const auto m = value.match(runner_.text(r.output, OutputEncoding::ConsoleCodePage));
            if (!m.hasMatch()) return done(std::nullopt);
            const QString path = m.captured(1).trimmed();
            done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        });
}

QStringList SteamLibrary::rootsFrom(const std::optional<QString>& registryPath) const {
    QStringList candidates;
    if (registryPath) candidates << *registryPath;
    candidates << files_.env(QStringLiteral("ProgramFiles(x86)"),
                             QStringLiteral("C:\\Program Files (x86)")) +
                      QStringLiteral("\\Steam");

    QStringList roots;
    const auto add = [&roots](const QString& path) {
        if (!roots.contains(path)) roots << path;
    };
    for (const QString& candidate : candidates) {
        if (files_.isDir(candidate) != true) continue;
        add(candidate);
        const QString vdf = candidate + QStringLiteral("\\steamapps\\libraryfolders.vdf");
        if (!files_.isFile(vdf)) continue;
        if (const auto text = files_.readUtf8(vdf))
            for (const QString& path : libraryFolderPaths(*text)) add(path);
    }
    return roots;
}

void SteamLibrary::roots(std::function<void(const QStringList&)> done) {
    QPointer<SteamLibrary> self(this);
    registryInstallPath([self, done = std::move(done)](std::optional<QString> path) {
        if (self) done(self->rootsFrom(path));
    });
}

std::optional<QList<LaunchItem>> SteamLibrary::scanRoots(const QStringList& roots) const {
    QList<LaunchItem> items;
    QHash<qint64, qsizetype> byAppId;
    bool anyChecked = false;
    for (const QString& root : roots) {
        const QString steamapps = root + QStringLiteral("\\steamapps");
        const auto isDir = files_.isDir(steamapps);
        // A library that cannot be checked (a card reader without its card, a locked volume,
        // a junction loop) hides only its own games.
        if (!isDir) continue;
        anyChecked = true;
        if (!*isDir) continue;
        const auto names = files_.listFiles(steamapps);
        if (!names) continue;
        for (const QString& name : *names) {
            if (!name.startsWith(QLatin1String("appmanifest_")) ||
                !name.endsWith(QLatin1String(".acf")))
                continue;
            const auto text = files_.readUtf8(steamapps + u'\\' + name);
            if (!text) break;  // a read error ends this root; its earlier items stay
            const auto app = acfAppIdName(*text);
            if (!app) continue;
            const LaunchItem item = steamItem(root, *app, acfInstallInfo(*text), steamCdn_);
            const auto found = byAppId.constFind(app->appId);
            if (found != byAppId.constEnd()) {
                items[*found] = item;
            } else {
                byAppId.insert(app->appId, items.size());
                items << item;
            }
        }
    }
    // Not one library could be checked: the caller keeps the list it has.
    if (!roots.isEmpty() && !anyChecked) return std::nullopt;
    sortByName(items);
    return items;
}

void SteamLibrary::scan(ItemsDone done) {
    QPointer<SteamLibrary> self(this);
    roots([self, done = std::move(done)](const QStringList& roots) {
        if (self) done(self->scanRoots(roots));
    });
}

}  // namespace quillarene
