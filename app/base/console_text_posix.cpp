// Console programs on Linux (developer mode, tests) write UTF-8.
#include <QString>

#include "base/console_text_win32.h"

namespace quillarene {

std::u16string consoleOutputToUtf16Win32(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
}

}  // namespace quillarene
