// Where an installation's records land, as the system's own tools see them.
// On 64-bit Windows a 32-bit program's HKEY_LOCAL_MACHINE\SOFTWARE is
// SOFTWARE\Wow6432Node to a 64-bit program, and the game, 32-bit as well,
// looks for the records there; a 32-bit Windows redirects nothing. The
// reader is the system's reg.exe of the system's own width (a 32-bit program
// reaches the 64-bit one through Sysnative), so the test sees the registry
// as a 64-bit tool shows it, not through the installer's own view.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/e2e_support.h"
#include "tournament/tournament.h"

using namespace kordalia;
using namespace kordalia::e2e;
namespace fs = std::filesystem;

namespace {


constexpr wchar_t kName[] = L"Кубок 64";

// Where a system of each width must show the records, and where it must not,
// as reg.exe names the keys.
struct RecordsView {
    const char* system;
    const wchar_t* records;
    const wchar_t* elsewhere;
};
constexpr RecordsView kViews[] = {
    {"32-bit", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalia", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Kordalia"},
    {"64-bit", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Kordalia", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalia"},
};

bool SystemIs64Bit() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// A string as a .reg file writes it between quotes.
std::wstring RegQuoted(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

// Runs the system's reg.exe of the system's own width; its exit code.
DWORD NativeReg(const std::wstring& arguments) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring exe = std::wstring(windows) + (SystemIs64Bit() ? L"\\Sysnative" : L"\\System32") + L"\\reg.exe";
    Program reg(exe, arguments, windows);
    const std::optional<DWORD> code = reg.WaitForExit(kDefaultTimeoutMs);
    if (!code) throw DriverError("reg.exe " + Utf8(arguments) + " did not end");
    return *code;
}

// The lines of each key of an export by reg.exe (UTF-16), by the key's name
// in lower case.
using Export = std::map<std::wstring, std::vector<std::wstring>>;
Export ReadExport(const fs::path& file) {
    const Bytes bytes = ReadBytes(file);
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    Export keys;
    std::wstring key;
    std::size_t at = text.starts_with(L'\xFEFF') ? 1 : 0;
    while (at < text.size()) {
        std::size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(at, end - at);
        at = end + 2;
        if (line.starts_with(L'[') && line.ends_with(L']')) key = Lower(line.substr(1, line.size() - 2));
        else if (!line.empty() && !key.empty()) keys[key].push_back(line);
    }
    return keys;
}

class RegistryView : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = kViews[SystemIs64Bit() ? 1 : 0];
        RecordProperty("system", view_.system);
        root_ = fs::temp_directory_path() / (L"kordalia-view-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(root_);
        game_ = root_ / L"Games" / L"Kordalia";
        fs::create_directories(game_);
        fs::copy_file(Built(STANDIN_GAME_EXE), game_ / L"kordalia.exe");
        Clean();
        // The game's own key, as the game (a 32-bit program) keeps it.
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring folder = game_.wstring() + L"\\";
        RegSetValueExW(key, L"Kordalia", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    void TearDown() override {
        Clean();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Both keys go, whatever a 32-bit program's view of them.
    void Clean() {
        for (const wchar_t* key : {view_.records, view_.elsewhere}) NativeReg(L"delete \"" + std::wstring(key) + L"\" /f");
    }

    RecordsView view_{};
    fs::path root_, game_;
};

TEST_F(RegistryView, RecordsLandWhereTheSystemsOwnToolsAndTheGameFindThem) {
    TTournament t;
    t.SetName(Cp1251FromWide(kName));
    t.AddRound();
    const Bytes payload = t.SaveToBytes();
    Bytes releaseBytes = ReadBytes(Built(TRNSETUP_EXE));
    releaseBytes.insert(releaseBytes.end(), payload.begin(), payload.end());
    const fs::path release = root_ / L"release" / L"cup64.exe";
    fs::create_directories(release.parent_path());
    {
        std::ofstream out(release, std::ios::binary);
        out.write(reinterpret_cast<const char*>(releaseBytes.data()), static_cast<std::streamsize>(releaseBytes.size()));
    }

    InstallerRun run(release.wstring(), release.parent_path().wstring());
    ASSERT_EQ(run.WaitForState({kPageStart, kPageError}), kPageStart) << run.Describe();
    run.PressDialogButton(L"Button2");
    ASSERT_EQ(run.WaitForState({kPageEnded, kPageError, kStateMessageBox}), kPageEnded) << run.Describe();
    run.PressDialogButton(L"Button7");
    ASSERT_EQ(run.WaitForExit(), 0u);

    SCOPED_TRACE(view_.system);
    const fs::path records = root_ / L"records.reg", elsewhere = root_ / L"elsewhere.reg";
    ASSERT_EQ(NativeReg(L"export \"" + std::wstring(view_.records) + L"\" \"" + records.wstring() + L"\" /y"), 0u)
        << Utf8(view_.records) << " cannot be read";
    const Export exported = ReadExport(records);
    const std::wstring key = Lower(view_.records);
    const std::wstring target = game_.wstring() + L"\\Tournament\\cup64.trn";
    const auto holds = [&](const std::wstring& subKey, const std::wstring& line) {
        const auto found = exported.find(subKey);
        return found != exported.end() && std::ranges::find(found->second, line) != found->second.end();
    };
    EXPECT_TRUE(holds(key, L"\"Last Tour\"=" + RegQuoted(kName))) << Utf8(view_.records);
    EXPECT_TRUE(holds(key + L"\\tournaments", RegQuoted(kName) + L"=" + RegQuoted(target))) << Utf8(view_.records);

    // The game, a 32-bit program, reads them where the installer wrote them.
    wchar_t lastTour[64] = {};
    DWORD size = sizeof lastTour;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kGameKey, L"Last Tour", RRF_RT_REG_SZ, nullptr, lastTour, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(lastTour, kName);

    EXPECT_NE(NativeReg(L"export \"" + std::wstring(view_.elsewhere) + L"\" \"" + elsewhere.wstring() + L"\" /y"), 0u)
        << Utf8(view_.elsewhere) << " exists";
    EXPECT_FALSE(fs::exists(elsewhere));
}

}  // namespace
