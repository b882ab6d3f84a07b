#include "game_share/manifest_walk.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillarene {
namespace {

enum class Walk { ok, tooMany, failed };

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Adds a plain file unless its relative path is unsafe; false once the list is over max.
bool take(QList<TransferFile>& out, const QString& relative, qint64 size, qint64 mtimeMs,
          int maxFiles) {
    if (!isSafeRelativePath(relative)) return true;
    out.append({relative, size, mtimeMs});
    return out.size() <= maxFiles;
}

#ifdef Q_OS_LINUX

// One folder level, read through its descriptor: every stat names one entry in an open folder
// instead of walking the whole path again, which is most of the cost on a big game.
Walk walkFolder(int dirFd, const QString& prefix, int maxFiles, const std::atomic<bool>* stop,
                QList<TransferFile>& out) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return Walk::failed;
    }
    Walk result = Walk::ok;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (stopped(stop)) {
            result = Walk::failed;
            break;
        }
        if (entry->d_type == DT_LNK) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // removed since it was listed
            result = Walk::failed;
            break;
        }
        const QString relative = prefix + QFile::decodeName(name);
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub < 0) {
                result = Walk::failed;
                break;
            }
            result = walkFolder(sub, relative + u'/', maxFiles, stop, out);
            if (result != Walk::ok) break;
        } else if (S_ISREG(st.st_mode)) {
            const qint64 mtime =
                qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
            if (!take(out, relative, qint64(st.st_size), mtime, maxFiles)) {
                result = Walk::tooMany;
                break;
            }
        }
        errno = 0;
    }
    if (result == Walk::ok && errno != 0) result = Walk::failed;
    ::closedir(dir);
    return result;
}

Walk listFiles(const QString& localRoot, int maxFiles, const std::atomic<bool>* stop,
               QList<TransferFile>& out) {
    const int fd = ::open(QFile::encodeName(localRoot).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return Walk::failed;
    return walkFolder(fd, QString(), maxFiles, stop, out);
}

#else

std::filesystem::path fsPath(const QString& local) {
#ifdef Q_OS_WIN
    return std::filesystem::path(local.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(local).toStdString());
#endif
}

QString qPathPart(const std::filesystem::path& part) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(part.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(part.native()));
#endif
}

Walk listFiles(const QString& localRoot, int maxFiles, const std::atomic<bool>* stop,
               QList<TransferFile>& out) {
    namespace fs = std::filesystem;
    const fs::path root = fsPath(localRoot);
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) return Walk::failed;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec || stopped(stop)) return Walk::failed;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return Walk::failed;
        if (!fs::is_regular_file(status)) continue;
        QString relative;
        for (const fs::path& part : it->path().lexically_relative(root)) {
            if (!relative.isEmpty()) relative += u'/';
            relative += qPathPart(part);
        }
        const QFileInfo info(qPathPart(it->path()));
        if (!info.exists()) continue;  // removed since it was listed
        if (!take(out, relative, info.size(), info.lastModified().toMSecsSinceEpoch(), maxFiles))
            return Walk::tooMany;
    }
    return ec ? Walk::failed : Walk::ok;
}

#endif

}  // namespace

ManifestAnswer writeManifestAnswer(const PcFiles& files, const ShareableGame& game, int maxFiles,
                                   const std::atomic<bool>* stop) {
    const ManifestAnswer failed{500, {}};
    QString localRoot = files.toLocal(game.dir);
    while (localRoot.size() > 1 && (localRoot.endsWith(u'/') || localRoot.endsWith(u'\\')))
        localRoot.chop(1);

    TransferManifest manifest;
    manifest.dir = game.folderName;
    switch (listFiles(localRoot, maxFiles, stop, manifest.files)) {
        case Walk::ok:
            break;
        case Walk::tooMany:
            return {413, {}};
        case Walk::failed:
            return failed;
    }

    if (game.acfPath) {
        const QString& path = *game.acfPath;
        const QString name =
            path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
        if (isSteamManifestName(name) && files.isFile(path)) {
            const std::optional<QByteArray> bytes = files.readAll(path);
            if (!bytes) return failed;
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(*bytes);
            if (decoder.hasError()) return failed;
            manifest.acfName = name;
            manifest.acf = text;
        }
    }
    manifest.launch = game.launch;
    return {200, manifest.toCompactJson()};
}

}  // namespace quillarene
