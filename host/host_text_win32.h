#pragma once

#include <string>
#include <vector>

namespace quillarene {

// UTF-16 to UTF-8; a null text, invalid UTF-16 or a failed conversion gives empty text.
// At most the first 32767 units are converted.
std::string WideToUtf8(const wchar_t* text);

// Every argument after the program path of the process's own command line, as UTF-8.
std::vector<std::string> CommandLineToUtf8Args();
// The same for a given command line (the process's one above).
std::vector<std::string> CommandLineToUtf8Args(const wchar_t* commandLine);

}  // namespace quillarene
