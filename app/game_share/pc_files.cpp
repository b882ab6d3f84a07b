#include "game_share/pc_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "base/platform.h"
#include "base/text_match.h"
#include "game_share/folder_lister_win32.h"
#include "game_share/folder_tree.h"

namespace quillarene {

std::filesystem::path fsPath(const QString& local) {
    if constexpr (kWindowsBuild) return std::filesystem::path(local.toStdWString());
    return std::filesystem::path(QFile::encodeName(local).toStdString());
}

QString removeLocalTree(const QString& local, const FolderLister& lister) {
    const TreeError error =
        removeFolderTree(lister, QDir::toNativeSeparators(local).toStdWString());
    if (!error.failed()) return {};
    return QStringLiteral("cannot delete %1 (system error %2)")
        .arg(QString::fromStdWString(error.path))
        .arg(error.code);
}

QString removeLocalTree(const QString& local) {
    // MinGW's standard library cannot tell a junction or a folder link from a folder, and
    // would empty what it points to.
    if constexpr (kWindowsBuild) {
        return removeLocalTree(local, folderListerWin32());
    } else {
        std::error_code ec;
        std::filesystem::remove_all(fsPath(local), ec);
        if (ec) return QString::fromStdString(ec.message());
        return {};
    }
}

PcFiles::PcFiles()
    : env_([](const QString& name) -> std::optional<QString> {
          if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) return std::nullopt;
          return qEnvironmentVariable(name.toLocal8Bit().constData());
      }) {}

QMap<QChar, QString> PcFiles::drivesFromText(const QString& text) {
    QMap<QChar, QString> drives;
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0) continue;
        const QString letter = entry.left(eq).trimmed();
        const QString folder = entry.mid(eq + 1).trimmed();
        if (letter.size() != 1 || !isAsciiLetter(letter.at(0))) continue;
        // A relative folder would follow the working folder around.
        if (!folder.startsWith(u'/')) continue;
        const QChar drive = letter.at(0).toUpper();
        if (!drives.contains(drive)) drives.insert(drive, QDir::cleanPath(folder));
    }
    return drives;
}

PcFiles PcFiles::fromEnvironment() {
    PcFiles files;
    // Windows has drives of its own: a variable must not move a cafe PC's games elsewhere.
    if constexpr (!kWindowsBuild) {
        const QMap<QChar, QString> drives = drivesFromText(qEnvironmentVariable(kDrivesVariable));
        for (auto it = drives.begin(); it != drives.end(); ++it)
            files.mapDrive(it.key(), it.value());
    }
    return files;
}

void PcFiles::mapDrive(QChar drive, const QString& localRoot) {
    drives_.insert(drive.toUpper(), QDir::cleanPath(localRoot));
}

void PcFiles::setEnvironment(const QHash<QString, QString>& values) {
    env_ = [values](const QString& name) -> std::optional<QString> {
        // Windows environment names ignore case.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        return std::nullopt;
    };
}

QString PcFiles::resolveUnder(const QString& root, const QStringList& segments) const {
    // Spelled as on disk, the whole path resolves in one look; only a miss needs the walk.
    QString whole = root;
    for (const QString& segment : segments)
        if (!segment.isEmpty() && segment != u'.') whole += u'/' + segment;
    if (QFileInfo::exists(whole)) return whole;
    QString current = root;
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == u'.') continue;
        const QString exact = current + u'/' + segment;
        if (segment == QLatin1String("..") || QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        // Windows names ignore case: look for the entry under another spelling.
        const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& entry : entries) {
            if (entry.compare(segment, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        current += u'/' + (found.isEmpty() ? segment : found);
    }
    return current;
}

QString PcFiles::toLocal(const QString& pcPath) const {
    if (hasDriveLetter(pcPath)) {
        const auto it = drives_.constFind(pcPath.at(0).toUpper());
        if (it != drives_.constEnd()) {
            QString rest = pcPath.mid(2);
            rest.replace(u'\\', u'/');
            return resolveUnder(it.value(), rest.split(u'/', Qt::SkipEmptyParts));
        }
        return pcPath;
    }
    if constexpr (kWindowsBuild) return pcPath;
    QString local = pcPath;
    local.replace(u'\\', u'/');
    return local;
}

QString PcFiles::join(const QString& dir, const QString& name) {
    const bool windowsStyle = hasDriveLetter(dir) || dir.contains(u'\\');
    const QChar sep = windowsStyle ? u'\\' : u'/';
    if (dir.endsWith(sep)) return dir + name;
    return dir + sep + name;
}

bool PcFiles::exists(const QString& pcPath) const { return QFileInfo::exists(toLocal(pcPath)); }

std::optional<bool> PcFiles::isDir(const QString& pcPath) const {
    std::error_code ec;
    const std::filesystem::path p = fsPath(toLocal(pcPath));
    const auto status = std::filesystem::status(p, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            return false;
        return std::nullopt;
    }
    return std::filesystem::is_directory(status);
}

bool PcFiles::isFile(const QString& pcPath) const { return QFileInfo(toLocal(pcPath)).isFile(); }

std::optional<qint64> PcFiles::fileSize(const QString& pcPath) const {
    const QFileInfo info(toLocal(pcPath));
    if (!info.isFile()) return std::nullopt;
    return info.size();
}

std::optional<QStringList> PcFiles::listFiles(const QString& pcDir) const {
    const QString local = toLocal(pcDir);
    if (!QFileInfo(local).isDir()) return std::nullopt;
    QDir dir(local);
    if (!dir.isReadable()) return std::nullopt;
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

std::optional<QByteArray> PcFiles::readAll(const QString& pcPath) const {
    QFile file(toLocal(pcPath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<QString> PcFiles::readUtf8(const QString& pcPath) const {
    auto bytes = readAll(pcPath);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

namespace {

QString refusedPath(const QString& pcPath) {
    return QStringLiteral("%1: not a path this agent may change").arg(pcPath);
}

}  // namespace

std::optional<QString> PcFiles::changeableLocal(const QString& pcPath, bool rootAllowed) const {
    if (pcPath.size() < 3 || !hasDriveLetter(pcPath) ||
        (pcPath.at(2) != u'\\' && pcPath.at(2) != u'/'))
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList kept;
    for (const QString& segment : pcPath.mid(3).split(separators, Qt::SkipEmptyParts)) {
        if (segment == u'.') continue;
        if (segment == QLatin1String("..")) {
            if (kept.isEmpty()) return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    if (kept.isEmpty() && !rootAllowed) return std::nullopt;
    const QChar drive = pcPath.at(0).toUpper();
    const auto it = drives_.constFind(drive);
    if (it != drives_.constEnd()) return resolveUnder(it.value(), kept);
    if (!drives_.isEmpty()) return std::nullopt;
    if constexpr (kWindowsBuild) return QString(drive) + QStringLiteral(":\\") + kept.join(u'\\');
    // Without a mapping there is no Windows drive here to change.
    return std::nullopt;
}

QString PcFiles::writeFile(const QString& pcPath, const QByteArray& content) const {
    const auto local = changeableLocal(pcPath, false);
    if (!local) return refusedPath(pcPath);
    return writeFileAtomically(*local, content);
}

QString PcFiles::removeAll(const QString& pcPath) const {
    const auto local = changeableLocal(pcPath, false);
    if (!local) return refusedPath(pcPath);
    return removeLocalTree(*local);
}

QString PcFiles::makeDirs(const QString& pcPath) const {
    const auto local = changeableLocal(pcPath, true);
    if (!local) return refusedPath(pcPath);
    if (!QDir().mkpath(*local)) return QStringLiteral("cannot create the folder %1").arg(pcPath);
    return {};
}

QString PcFiles::rename(const QString& fromPcPath, const QString& toPcPath) const {
    const auto from = changeableLocal(fromPcPath, false);
    if (!from) return refusedPath(fromPcPath);
    const auto to = changeableLocal(toPcPath, false);
    if (!to) return refusedPath(toPcPath);
    return replaceFile(*from, *to);
}

}  // namespace quillarene
