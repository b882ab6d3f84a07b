#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_replace_win32.h"
#include "base/platform.h"

namespace quillarene {

QString writeFileAtomically(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(content) != content.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

QString replaceFile(const QString& from, const QString& to) {
    // QFile::rename refuses an existing target, which invites delete-then-rename.
    if constexpr (kWindowsBuild) {
        const unsigned long error = replaceFileWin32(QDir::toNativeSeparators(from).toStdWString(),
                                                     QDir::toNativeSeparators(to).toStdWString());
        if (error == 0) return {};
        return QStringLiteral("cannot replace %1 (Windows error %2)").arg(to).arg(error);
    } else {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
            0)
            return {};
        const int error = errno;
        return QStringLiteral("cannot replace %1: %2")
            .arg(to, QString::fromLocal8Bit(std::strerror(error)));
    }
}

}  // namespace quillarene
