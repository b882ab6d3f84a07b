#include "game_share/transfer/shared/manifest_walk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "base/platform.h"
#include "game_share/folder_lister_win32.h"

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace quillarene {
namespace manifest_listing {

enum class Walk { ok, tooMany, failed };

// The listing through Linux's descriptor calls; defined on Linux only.
Walk listFilesLinux(const QString& localRoot, int maxFiles, const std::atomic<bool>* stop,
                    QList<TransferFile>& out);

}  // namespace manifest_listing
namespace {

using manifest_listing::Walk;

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

QString qPathPart(const std::filesystem::path& part) {
    if constexpr (kWindowsBuild) return QString::fromStdWString(part.wstring());
    return QFile::decodeName(QByteArray::fromStdString(part.string()));
}

// The walk through a folder lister, which tells a link (on Windows a junction too) from a
// folder: MinGW's standard library cannot, nor reach past 260 characters.
Walk listFilesWith(const FolderLister& lister, const QString& localRoot, int maxFiles,
                   const std::atomic<bool>* stop, QList<TransferFile>& out) {
    Walk walk = Walk::ok;
    const TreeError error =
        walkFolderTree(lister, QDir::toNativeSeparators(localRoot).toStdWString(),
                       [&](const std::wstring& relative, const FolderEntry& entry) {
                           if (stopped(stop)) {
                               walk = Walk::failed;
                               return false;
                           }
                           if (entry.folder || entry.link) return true;
                           if (take(out, QString::fromStdWString(relative), qint64(entry.size),
                                    entry.mtimeMs, maxFiles))
                               return true;
                           walk = Walk::tooMany;
                           return false;
                       });
    return error.failed() ? Walk::failed : walk;
}

// The walk through std::filesystem, for systems other than Linux and Windows.
[[maybe_unused]] Walk listFilesPortable(const QString& localRoot, int maxFiles,
                                        const std::atomic<bool>* stop, QList<TransferFile>& out) {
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

#ifdef Q_OS_LINUX

// Makes prefix + name in one allocation; a plain ASCII name (nearly every one) skips decoding.
QString joinName(const QString& prefix, const char* name) {
    const size_t length = std::strlen(name);
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i) ascii = (unsigned char)name[i] < 0x80;
    if (!ascii) return prefix + QFile::decodeName(QByteArray(name, qsizetype(length)));
    QString joined(prefix.size() + qsizetype(length), Qt::Uninitialized);
    QChar* out = std::copy(prefix.cbegin(), prefix.cend(), joined.data());
    for (size_t i = 0; i < length; ++i) out[i] = QLatin1Char(name[i]);
    return joined;
}

// One folder's listing: its files in the order the folder lists them, and its sub-folders,
// each with the place among those files where its own listing goes.
struct Folder {
    std::vector<TransferFile> files;
    std::vector<std::pair<size_t, std::unique_ptr<Folder>>> subs;
};

// Walks the folders on a few threads: the stat of every file is most of the cost of a big game,
// and the kernel answers several at once. The listing keeps the single-threaded walk's order:
// each folder in its own listing order, a sub-folder's files in the place of the sub-folder.
class FolderWalk {
public:
    FolderWalk(int maxFiles, const std::atomic<bool>* stop) : maxFiles_(maxFiles), stop_(stop) {}
    ~FolderWalk() {
        for (std::thread& t : helpers_) t.join();
    }

    Walk run(int rootFd, QList<TransferFile>& out) {
        Folder root;
        listCaught({rootFd, QString(), &root});
        work();
        for (std::thread& t : helpers_) t.join();
        helpers_.clear();
        const Walk result = result_.load();
        if (result != Walk::ok) return result;
        out.reserve(out.size() + taken_.load());
        flatten(root, out);
        return Walk::ok;
    }

private:
    // Open folders waiting for a thread are capped, as each holds a descriptor; past the cap a
    // thread walks the sub-folder itself, as the single-threaded walk did.
    static constexpr size_t kMaxQueued = 64;
    static constexpr unsigned kMaxHelpers = 3;

    struct Task {
        int fd;
        QString prefix;
        Folder* folder;
    };

    void fail(Walk why) {
        Walk expected = Walk::ok;
        result_.compare_exchange_strong(expected, why);
    }

    bool going() const {
        return result_.load(std::memory_order_relaxed) == Walk::ok && !stopped(stop_);
    }

    // Reads one folder level through its descriptor (closed here): every stat names one entry
    // in an open folder instead of walking the whole path again.
    void list(const Task& task) {
        if (!going()) {
            ::close(task.fd);
            if (stopped(stop_)) fail(Walk::failed);
            return;
        }
        DIR* dir = ::fdopendir(task.fd);
        if (!dir) {
            ::close(task.fd);
            return fail(Walk::failed);
        }
        const int dirFd = ::dirfd(dir);
        Folder& folder = *task.folder;
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (!going()) {
                if (stopped(stop_)) fail(Walk::failed);
                break;
            }
            if (entry->d_type == DT_LNK) continue;
            struct stat st {};
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // removed since it was listed
                fail(Walk::failed);
                break;
            }
            if (S_ISDIR(st.st_mode)) {
                const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (sub < 0) {
                    fail(Walk::failed);
                    break;
                }
                auto child = std::make_unique<Folder>();
                Task next{sub, joinName(task.prefix, name) + u'/', child.get()};
                folder.subs.emplace_back(folder.files.size(), std::move(child));
                if (!offer(next)) list(next);
            } else if (S_ISREG(st.st_mode)) {
                QString relative = joinName(task.prefix, name);
                if (!isSafeRelativePath(relative)) continue;
                if (taken_.fetch_add(1, std::memory_order_relaxed) >= maxFiles_) {
                    fail(Walk::tooMany);
                    break;
                }
                const qint64 mtime =
                    qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
                folder.files.push_back({std::move(relative), qint64(st.st_size), mtime});
            }
            errno = 0;
        }
        if (errno != 0 && going()) fail(Walk::failed);
        ::closedir(dir);
    }

    // A failure to allocate ends the walk, not the process; the other threads still finish.
    void listCaught(const Task& task) {
        try {
            list(task);
        } catch (...) {
            fail(Walk::failed);
        }
    }

    // Queues a sub-folder for another thread, starting one if fewer run; false when full.
    bool offer(const Task& task) {
        const std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued) return false;
        queue_.push_back(task);
        ++pending_;
        if (helpers_.size() < helperLimit()) helpers_.emplace_back([this] { work(); });
        wake_.notify_one();
        return true;
    }

    static size_t helperLimit() {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 1 ? std::min(cores - 1, kMaxHelpers) : 0;
    }

    // Takes queued folders until none is queued or being read.
    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || pending_ == 0; });
            if (queue_.empty()) return;
            const Task task = std::move(queue_.back());
            queue_.pop_back();
            lock.unlock();
            listCaught(task);
            lock.lock();
            if (--pending_ == 0) wake_.notify_all();
        }
    }

    static void flatten(Folder& folder, QList<TransferFile>& out) {
        auto from = folder.files.begin();
        for (auto& [at, sub] : folder.subs) {
            const auto to = folder.files.begin() + qsizetype(at);
            std::move(from, to, std::back_inserter(out));
            from = to;
            flatten(*sub, out);
            sub.reset();
        }
        std::move(from, folder.files.end(), std::back_inserter(out));
        std::vector<TransferFile>().swap(folder.files);
    }

    const int maxFiles_;
    const std::atomic<bool>* const stop_;
    std::atomic<Walk> result_{Walk::ok};
    std::atomic<int> taken_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> queue_;
    int pending_ = 0;  // queued or being read by a helper
    std::vector<std::thread> helpers_;
};

#endif

Walk listFiles(const QString& localRoot, int maxFiles, const std::atomic<bool>* stop,
               QList<TransferFile>& out) {
    if constexpr (kLinuxBuild)
        return manifest_listing::listFilesLinux(localRoot, maxFiles, stop, out);
    else if constexpr (kWindowsBuild)
        return listFilesWith(folderListerWin32(), localRoot, maxFiles, stop, out);
    else
        return listFilesPortable(localRoot, maxFiles, stop, out);
}

}  // namespace

#ifdef Q_OS_LINUX
manifest_listing::Walk manifest_listing::listFilesLinux(const QString& localRoot, int maxFiles,
                                                        const std::atomic<bool>* stop,
                                                        QList<TransferFile>& out) {
    const int fd = ::open(QFile::encodeName(localRoot).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return Walk::failed;
    return FolderWalk(maxFiles, stop).run(fd, out);
}
#endif

namespace {

using FileListing = std::function<Walk(const QString& localRoot, QList<TransferFile>& out)>;

ManifestAnswer answerWith(const PcFiles& files, const ShareableGame& game,
                          const FileListing& listing) {
    const ManifestAnswer failed{500, {}};
    QString localRoot = files.toLocal(game.dir);
    while (localRoot.size() > 1 && (localRoot.endsWith(u'/') || localRoot.endsWith(u'\\')))
        localRoot.chop(1);

    TransferManifest manifest;
    manifest.dir = game.folderName;
    switch (listing(localRoot, manifest.files)) {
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

}  // namespace

ManifestAnswer writeManifestAnswer(const PcFiles& files, const ShareableGame& game, int maxFiles,
                                   const std::atomic<bool>* stop) {
    return answerWith(files, game, [&](const QString& localRoot, QList<TransferFile>& out) {
        return listFiles(localRoot, maxFiles, stop, out);
    });
}

ManifestAnswer writeManifestAnswer(const PcFiles& files, const ShareableGame& game, int maxFiles,
                                   const FolderLister& lister, const std::atomic<bool>* stop) {
    return answerWith(files, game, [&](const QString& localRoot, QList<TransferFile>& out) {
        return listFilesWith(lister, localRoot, maxFiles, stop, out);
    });
}

}  // namespace quillarene
