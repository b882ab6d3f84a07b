#include "core/platform/data_protection.h"

#include <QCryptographicHash>

#include "base/platform.h"
#include "core/platform/windows_dpapi.h"

namespace quillarene {
namespace {

const QByteArray kFakeMagic = QByteArrayLiteral("QFDP");

QByteArray entropyTag(const QByteArray& entropy) {
    return QCryptographicHash::hash(QByteArrayLiteral("entropy:") + entropy,
                                    QCryptographicHash::Sha256);
}

}  // namespace

std::unique_ptr<DataProtection> makeDataProtection() {
    if constexpr (kWindowsBuild) return std::make_unique<WindowsDpapi>();
    return std::make_unique<FakeDataProtection>();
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
