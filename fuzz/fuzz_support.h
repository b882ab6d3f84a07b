#pragma once

// Shared bits of the libFuzzer targets: input as text, a check that aborts (so the fuzzer
// keeps the input), and a quiet Qt.

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one is a finding, like a crash.
#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace quillarene::fuzz {

inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Readers warn about odd input; printing every warning would slow the run to a crawl. Fatal
// messages (failed Q_ASSERTs included) still reach stderr before Qt aborts.
inline void quietQt() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg) std::fprintf(stderr, "qFatal: %s\n", qPrintable(msg));
    });
}

}  // namespace quillarene::fuzz

#define QUILLARENE_FUZZ_QUIET_QT                         \
    extern "C" int LLVMFuzzerInitialize(int*, char***) { \
        quillarene::fuzz::quietQt();                     \
        return 0;                                        \
    }
