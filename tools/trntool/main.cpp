// trntool's entry: the arguments as UTF-8, then the tool itself.
#include <iostream>
#include <string>
#include <vector>

#include "tools/trntool/tool.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

namespace {

std::string Utf8FromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminator
    return out;
}

// The narrow argv of main is in the system's code page, which cannot hold every
// file name; the wide command line can.
std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(words[i]));
    LocalFree(words);
    return args;
}

}  // namespace

#else

namespace {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace

#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // trntool prints UTF-8; a console shows it as such only when told.
    SetConsoleOutputCP(CP_UTF8);
#endif
    const std::vector<std::string> args = Arguments(argc, argv);
    const int status = kordalia::trntool::RunTool(args, std::cout, std::cerr);
    std::cout.flush();
    // Output that never arrived (a full disk, a closed pipe) is no success.
    if (!std::cout && status == kordalia::trntool::kExitDone) {
        std::cerr << "trntool: cannot write the output\n";
        return kordalia::trntool::kExitBadInput;
    }
    return status;
}
