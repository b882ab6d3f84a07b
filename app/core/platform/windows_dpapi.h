#pragma once

#include "core/platform/data_protection.h"

namespace quillarene {

// crypt32's CryptProtectData / CryptUnprotectData for the current Windows user, no prompt.
class WindowsDpapi final : public DataProtection {
public:
    std::optional<QByteArray> crypt(const QByteArray& data, const QByteArray& entropy,
                                    bool protect) const override;
};

}  // namespace quillarene
