#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

namespace quillarene {

// Protects byte strings for the Windows user the agent runs under, with additional entropy
// that must be given again to unprotect them. Steam keeps its login tokens this way. Holds no
// state; calls are synchronous.
class DataProtection {
public:
    virtual ~DataProtection() = default;
    // Protects (protect true) or unprotects data; nothing when refused (wrong user, wrong
    // entropy, damaged data). May throw std::bad_alloc when native memory runs out.
    virtual std::optional<QByteArray> crypt(const QByteArray& data, const QByteArray& entropy,
                                            bool protect) const = 0;
};

// Windows' own data protection on Windows, else the in-memory stand-in.
std::unique_ptr<DataProtection> makeDataProtection();

// Linux, developer mode and tests: a stand-in that binds the bytes to the entropy without any
// secrecy, so a wrong entropy is refused as Windows refuses it. Never for a customer's PC.
class FakeDataProtection final : public DataProtection {
public:
    std::optional<QByteArray> crypt(const QByteArray& data, const QByteArray& entropy,
                                    bool protect) const override;
    // Counts the calls, so tests see which entropy was tried.
    mutable int calls = 0;
};

}  // namespace quillarene
