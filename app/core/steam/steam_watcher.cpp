#include "core/steam/steam_watcher.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/process_runner.h"
#include "game_share/library/steam_library.h"

namespace quillarene {
namespace {

const char* codeOf(SteamUpdateState s) {
    switch (s) {
        case SteamUpdateState::updating:
            return "u";
        case SteamUpdateState::paused:
            return "p";
        case SteamUpdateState::queued:
            return "q";
    }
    return "u";
}

// A decimal entry of the manifest (name ignoring case); 0 when missing or unreadable.
qint64 entryNumber(const QString& text, const char* name) {
    const QRegularExpression re(
        QStringLiteral("\"") + QString::fromLatin1(name) + QStringLiteral("\"\\s*\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch()) return 0;
    const QString value = m.captured(1);
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(value).hasMatch()) return 0;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok ? n : 0;
}

}  // namespace

QJsonObject SteamAppProgress::toJson() const {
    return QJsonObject{{"id", appId},
                       {"n", name},
                       {"s", QString::fromLatin1(codeOf(state))},
                       {"p", percent},
                       {"b", bytes}};
}

std::optional<SteamAppProgress> steamAppProgressOf(const QString& acfText) {
    const auto app = acfAppIdName(acfText);
    if (!app) return std::nullopt;
    const qint64 flags = entryNumber(acfText, "StateFlags");
    SteamUpdateState state;
    if (flags & 0x200)
        state = SteamUpdateState::paused;
    else if (flags & 0x7E0500)
        state = SteamUpdateState::updating;
    else if (flags & 0x2)
        state = SteamUpdateState::queued;
    else
        return std::nullopt;
    const qint64 total =
        entryNumber(acfText, "BytesToDownload") + entryNumber(acfText, "BytesToStage");
    const qint64 done =
        entryNumber(acfText, "BytesDownloaded") + entryNumber(acfText, "BytesStaged");
    int percent = 0;
    if (total > 0)
        percent = int(std::clamp(std::floor(double(done) * 100.0 / double(total)), 0.0, 100.0));
    return SteamAppProgress{app->appId, app->name.left(60), state, percent, total};
}

SteamWatcher::SteamWatcher(RootsSource roots, PcFiles files, Clock& clock, QObject* parent)
    : QObject(parent), rootsSource_(std::move(roots)), files_(std::move(files)), clock_(clock) {}

SteamWatcher::~SteamWatcher() = default;

void SteamWatcher::collect(QObject* context, std::function<void(std::optional<QJsonObject>)> done) {
    QPointer<QObject> guard(context);
    QPointer<SteamWatcher> self(this);
    auto finish = [self, guard, done] {
        if (!self || !guard) return;
        done(self->collectFrom(self->roots_.value_or(QStringList())));
    };
    const qint64 now = clock_.monotonicMs();
    if (roots_ && lastScanMs_ && now - *lastScanMs_ <= kRootsMs) {
        clock_.callLater(0, this, finish);
        return;
    }
    if (!rootsSource_) {
        roots_ = QStringList();
        lastScanMs_ = now;
        clock_.callLater(0, this, finish);
        return;
    }
    rootsSource_(this, [self, now, finish](QStringList roots) {
        if (!self) return;
        self->roots_ = std::move(roots);
        self->lastScanMs_ = now;
        finish();
    });
}

QJsonObject SteamWatcher::collectFrom(const QStringList& roots) {
    if (roots.isEmpty()) return {};
    QList<SteamAppProgress> found;
    QSet<QString> seen;
    for (const QString& root : roots) {
        const QString apps = PcFiles::join(root, QStringLiteral("steamapps"));
        const QString local = files_.toLocal(apps);
        QDir dir(local);
        if (!dir.exists()) continue;
        const QFileInfoList entries =
            dir.entryInfoList({QStringLiteral("appmanifest_*.acf")}, QDir::Files, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            // The name filter ignores case on some systems; the rule is case-sensitive.
            if (!name.startsWith(QLatin1String("appmanifest_")) ||
                !name.endsWith(QLatin1String(".acf")))
                continue;
            const QString path = entry.absoluteFilePath();
            seen.insert(path);
            const qint64 mtime = entry.lastModified().toMSecsSinceEpoch();
            auto it = cache_.find(path);
            if (it == cache_.end() || it->mtimeMs != mtime) {
                QFile file(path);
                std::optional<SteamAppProgress> progress;
                if (file.open(QIODevice::ReadOnly)) {
                    ++reads_;
                    progress = steamAppProgressOf(QString::fromUtf8(file.readAll()));
                } else {
                    break;  // this library ends here; what was found stays
                }
                it = cache_.insert(path, Cached{mtime, progress});
            }
            if (it->progress) found << *it->progress;
        }
    }
    for (auto it = cache_.begin(); it != cache_.end();)
        it = seen.contains(it.key()) ? std::next(it) : cache_.erase(it);
    std::stable_sort(found.begin(), found.end(),
                     [](const SteamAppProgress& a, const SteamAppProgress& b) {
                         if (a.state != b.state) return int(a.state) < int(b.state);
                         return a.bytes > b.bytes;
                     });
    QJsonArray list;
    for (int i = 0; i < found.size() && i < kLimit; ++i) list.append(found.at(i).toJson());
    return QJsonObject{{"steam", QJsonObject{{"upd", int(found.size())}, {"list", list}}}};
}

namespace {

// The watcher's own runner and library scanner, kept alive beside it.
class OwnedSteamWatcherParts : public QObject {
public:
    QtProcessRunner runner;
    std::unique_ptr<SteamLibrary> library;
};

}  // namespace

std::unique_ptr<SteamWatcher> makeSteamWatcher(Clock& clock) {
    auto parts = new OwnedSteamWatcherParts;
    parts->library = std::make_unique<SteamLibrary>(parts->runner, PcFiles(), QString());
    SteamLibrary* library = parts->library.get();
    auto watcher = std::make_unique<SteamWatcher>(
        [library](QObject*, std::function<void(QStringList)> done) {
            library->roots([done](const QStringList& roots) { done(roots); });
        },
        PcFiles(), clock);
    parts->setParent(watcher.get());
    return watcher;
}

}  // namespace quillarene
