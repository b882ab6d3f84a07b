#include "base/console_text_win32.h"

#include <windows.h>

#include <climits>

namespace quillarene {

std::u16string codePageToUtf16Win32(unsigned codePage, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int inLength = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), inLength, nullptr, 0);
    if (length <= 0) return {};
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), inLength,
                                            reinterpret_cast<wchar_t*>(out.data()), length);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

std::u16string consoleOutputToUtf16Win32(std::string_view bytes) {
    return codePageToUtf16Win32(GetOEMCP(), bytes);
}

}  // namespace quillarene
