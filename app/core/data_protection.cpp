#include "core/data_protection.h"

#include <QCryptographicHash>

#ifdef Q_OS_WIN
#include "core/windows_dpapi.h"
#endif

namespace quillarene {
namespace {

const QByteArray kFakeMagic = QByteArrayLiteral("QFDP");

QByteArray entropyTag(const QByteArray& entropy) {
    return QCryptographicHash::hash(QByteArrayLiteral("entropy:") + entropy,
                                    QCryptographicHash::Sha256);
}

}  // namespace

std::unique_ptr<DataProtection> makeDataProtection() {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsDpapi>();
#else
    return std::make_unique<FakeDataProtection>();
#endif
}

std::optional<QByteArray> FakeDataProtection::crypt(const QByteArray& data,
                                                    const QByteArray& entropy, bool protect) const {
    ++calls;
    if (protect) return kFakeMagic + entropyTag(entropy) + data;
    const qsizetype head = kFakeMagic.size() + 32;
    if (data.size() < head || !data.startsWith(kFakeMagic)) return std::nullopt;
    if (data.mid(kFakeMagic.size(), 32) != entropyTag(entropy)) return std::nullopt;
    return data.mid(head);
}

}  // namespace quillarene
