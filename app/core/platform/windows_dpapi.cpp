/*
 * Adapts the byte-vector DPAPI function to QByteArray, using one call for both directions: protect
 * chooses between encrypting and decrypting. A failure comes back as nothing, which differs from a
 * successful empty result.
 */
#include "core/platform/windows_dpapi.h"

#include "core/platform/dpapi_win32.h"

namespace quillarene {
namespace {

std::vector<unsigned char> bytesOf(const QByteArray& bytes) {
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace

std::optional<QByteArray> WindowsDpapi::crypt(const QByteArray& data, const QByteArray& entropy,
                                              bool protect) const {
    const auto result = dpapiCryptWin32(bytesOf(data), bytesOf(entropy), protect);
    if (!result) return std::nullopt;
    // The explicit size keeps zero bytes inside the binary result.
    return QByteArray(reinterpret_cast<const char*>(result->data()), qsizetype(result->size()));
}

}  // namespace quillarene
