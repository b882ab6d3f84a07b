#include "host_text_win32.h"

#include <windows.h>

#include <shellapi.h>

namespace quillarene {

std::string WideToUtf8(const wchar_t* text) {
    if (text == nullptr) return {};
    int length = 0;
    while (length < 32767 && text[length] != L'\0') ++length;
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, result.data(), size,
                            nullptr, nullptr) != size)
        return {};
    return result;
}

std::vector<std::string> CommandLineToUtf8Args() {
    return CommandLineToUtf8Args(GetCommandLineW());
}

std::vector<std::string> CommandLineToUtf8Args(const wchar_t* commandLine) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (split == nullptr) return args;
    for (int i = 1; i < count; ++i) args.push_back(WideToUtf8(split[i]));
    LocalFree(split);
    return args;
}

}  // namespace quillarene
