#pragma once

#include <string>
#include <string_view>

namespace quillarene {

// bytes in the given Windows code page, as UTF-16 (MultiByteToWideChar); empty when the code
// page is not installed.
std::u16string codePageToUtf16Win32(unsigned codePage, std::string_view bytes);

// What a console program (reg, tasklist, schtasks) wrote into a pipe, as UTF-16. With its output
// redirected such a program writes the console's output code page, by default the OEM one (720
// on a Persian Windows), not the ANSI one (1256). The Linux build reads UTF-8.
std::u16string consoleOutputToUtf16Win32(std::string_view bytes);

}  // namespace quillarene
