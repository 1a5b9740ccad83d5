// Stands in for the game "kordalia.exe" in end-to-end runs: it leaves the
// mark "started.txt" beside itself, holding its own command line in UTF-8,
// so a test can tell that (and how) the installer started the game. The mark
// is written under another name and then renamed, so whoever sees it sees it whole.
#include <windows.h>

#include <string>

namespace {

std::wstring OwnFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::string commandLine = Utf8(GetCommandLineW());
    const std::wstring partial = OwnFolder() + L"started.part", mark = OwnFolder() + L"started.txt";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const bool ok = WriteFile(file, commandLine.data(), static_cast<DWORD>(commandLine.size()), &written, nullptr) &&
                    written == commandLine.size();
    CloseHandle(file);
    return ok && MoveFileExW(partial.c_str(), mark.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
