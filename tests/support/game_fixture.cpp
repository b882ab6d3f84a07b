#include "support/game_fixture.h"

#include <openssl/evp.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace quillarene::test {

namespace {

constexpr qint64 kBlock = 1 << 20;

quint64 splitmix(quint64& state) {
    quint64 z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

QByteArray randomBlock(quint64 seed) {
    QByteArray block(kBlock, Qt::Uninitialized);
    for (qint64 i = 0; i < kBlock; i += 8) {
        const quint64 v = splitmix(seed);
        std::memcpy(block.data() + i, &v, 8);
    }
    return block;
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

bool writeBig(const QString& path, qint64 size, QByteArray block, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, "cannot create " + path);
    for (quint64 n = 0; qint64(n) * kBlock < size; ++n) {
        // A counter at both ends of every block keeps any two blocks apart.
        std::memcpy(block.data(), &n, 8);
        std::memcpy(block.data() + kBlock - 8, &n, 8);
        const qint64 len = std::min(kBlock, size - qint64(n) * kBlock);
        if (file.write(block.constData(), len) != len) return fail(error, "cannot write " + path);
    }
    return file.flush() || fail(error, "cannot flush " + path);
}

QByteArray sha256File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    QByteArray buffer(kBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            EVP_MD_CTX_free(ctx);
            return {};
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx, buffer.constData(), size_t(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char*>(digest), int(len)).toHex();
}

}  // namespace

std::optional<QList<FixtureFile>> writeGameFixture(const QString& dir,
                                                   const GameFixtureShape& shape, QString* error) {
    if (!QDir().mkpath(dir)) {
        fail(error, "cannot create " + dir);
        return std::nullopt;
    }
    const QByteArray block = randomBlock(shape.seed);
    QList<FixtureFile> files;
    if (shape.bigFileBytes > 0) {
        FixtureFile big{QStringLiteral("Content/Paks/game-big.pak"), shape.bigFileBytes};
        QDir().mkpath(dir + "/Content/Paks");
        if (!writeBig(dir + "/" + big.path, big.size, block, error)) return std::nullopt;
        files.append(big);
    }
    quint64 state = shape.seed ^ 0x5bd1e995ull;
    const qint64 maxSize = std::max<qint64>(1, std::min(shape.smallMaxBytes, kBlock - 8));
    QString lastDir;
    for (int i = 0; i < shape.smallFiles; ++i) {
        // Three levels: 8 top folders, 16 below each, then the files.
        const QString sub = QStringLiteral("Data/d%1/s%2")
                                .arg(i % 8, 2, 10, QLatin1Char('0'))
                                .arg((i / 8) % 16, 2, 10, QLatin1Char('0'));
        const bool empty = i < shape.emptyFiles;
        const qint64 size = empty ? 0 : qint64(1 + splitmix(state) % quint64(maxSize));
        FixtureFile f{sub + QStringLiteral("/f%1.bin").arg(i, 6, 10, QLatin1Char('0')), size};
        if (sub != lastDir) {
            QDir().mkpath(dir + "/" + sub);
            lastDir = sub;
        }
        QFile file(dir + "/" + f.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail(error, "cannot create " + f.path);
            return std::nullopt;
        }
        if (size > 0) {
            QByteArray bytes = block.mid(qint64(splitmix(state) % quint64(kBlock - size)), size);
            const quint64 index = quint64(i);
            std::memcpy(bytes.data(), &index, size_t(std::min<qint64>(8, size)));
            if (file.write(bytes) != size) {
                fail(error, "cannot write " + f.path);
                return std::nullopt;
            }
        }
        files.append(f);
    }
    return files;
}

qint64 totalBytes(const QList<FixtureFile>& files) {
    qint64 sum = 0;
    for (const FixtureFile& f : files) sum += f.size;
    return sum;
}

std::map<QString, QByteArray> folderChecksums(const QString& dir) {
    const QDir root(dir);
    QStringList paths;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths.append(it.next());

    std::vector<QByteArray> hashes(size_t(paths.size()));
    std::atomic<qsizetype> next{0};
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (qsizetype i = next++; i < paths.size(); i = next++)
                hashes[size_t(i)] = sha256File(paths[i]);
        });
    for (std::thread& t : pool) t.join();

    std::map<QString, QByteArray> out;
    for (qsizetype i = 0; i < paths.size(); ++i)
        out[root.relativeFilePath(paths[i])] = hashes[size_t(i)];
    return out;
}

}  // namespace quillarene::test
