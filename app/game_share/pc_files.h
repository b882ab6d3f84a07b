#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

namespace quillarene {

class FolderLister;

// A local path as the standard library's path, in the system's own encoding.
std::filesystem::path fsPath(const QString& local);

// Deletes a local file, or a folder with everything in it; an absent one is no error. A link
// (on Windows also a junction) is deleted as itself: nothing it points to is touched. Returns
// the error text, empty on success.
QString removeLocalTree(const QString& local);
// The same through lister; a Windows build passes Windows's own.
QString removeLocalTree(const QString& local, const FolderLister& lister);

// The PC's files and environment as the library scans see them. Paths are Windows paths
// (drive letters, backslashes) wherever they come from the PC's own records; this is the one
// place that turns them into paths the running system can open. A drive can be mapped onto a
// local folder (tests, benchmarks), and then names are matched ignoring case, as on Windows.
class PcFiles {
public:
    using EnvLookup = std::function<std::optional<QString>(const QString& name)>;

    // The running system's own files and environment.
    PcFiles();

    // A machine without drive letters (a developer's, a test's) lends folders to them through
    // this variable: "C=/srv/pc/C;D=/srv/pc/D". Windows builds never read it.
    static constexpr const char* kDrivesVariable = "QUILLARENE_DRIVES";
    // The entries of such a text that can serve, each a letter, "=" and an absolute folder
    // ("/" first), ";" between them (spaces around either are dropped). Any other entry is
    // skipped, and a letter given twice keeps its first folder.
    static QMap<QChar, QString> drivesFromText(const QString& text);
    // The running system's own files, with the variable's drives on builds other than Windows:
    // what the library, the transfer server and the copier of this PC work on.
    static PcFiles fromEnvironment();

    // Serves drive (e.g. 'C') from localRoot.
    void mapDrive(QChar drive, const QString& localRoot);
    // Replaces the environment; names not in the map are unset.
    void setEnvironment(const QHash<QString, QString>& values);
    void setEnvironment(EnvLookup lookup) { env_ = std::move(lookup); }

    std::optional<QString> env(const QString& name) const { return env_(name); }
    QString env(const QString& name, const QString& fallback) const {
        return env_(name).value_or(fallback);
    }

    // The path to open on this system.
    QString toLocal(const QString& pcPath) const;

    // dir + separator + name, with the separator dir already uses.
    static QString join(const QString& dir, const QString& name);

    bool exists(const QString& pcPath) const;
    // Nothing when the check itself failed (an operating-system error, not a missing folder).
    std::optional<bool> isDir(const QString& pcPath) const;
    bool isFile(const QString& pcPath) const;
    // File size, or nothing when it is not a readable file.
    std::optional<qint64> fileSize(const QString& pcPath) const;
    // Names of the regular files directly in dir, sorted; nothing when it cannot be listed.
    std::optional<QStringList> listFiles(const QString& pcDir) const;
    std::optional<QByteArray> readAll(const QString& pcPath) const;
    std::optional<QString> readUtf8(const QString& pcPath) const;

    // Changes to the PC's files, each returning the error text, empty on success. They take
    // only absolute drive paths ("X:\\..."), whose ".." segments never climb above the drive's
    // root; once a drive is mapped, only paths on a mapped drive, so nothing outside the
    // mapping is touched.
    //
    // Writes the whole file through a temporary file that replaces it, flushed to disk; the
    // folders above it are created.
    QString writeFile(const QString& pcPath, const QByteArray& content) const;
    // Deletes a file, or a folder with everything in it; an absent one is no error.
    QString removeAll(const QString& pcPath) const;
    // Creates the folder with its parents.
    QString makeDirs(const QString& pcPath) const;
    // Moves from into to's place, replacing a file there in one step.
    QString rename(const QString& fromPcPath, const QString& toPcPath) const;

private:
    // The local path a change may touch, or nothing (see writeFile). A drive's root itself
    // is refused unless rootAllowed.
    std::optional<QString> changeableLocal(const QString& pcPath, bool rootAllowed) const;

    QString resolveUnder(const QString& root, const QStringList& segments) const;

    QMap<QChar, QString> drives_;
    EnvLookup env_;
};

}  // namespace quillarene
