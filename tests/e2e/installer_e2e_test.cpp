// Real releases (the stub with a tournament appended) run under Wine and are
// driven from this process as a user would drive them. Each test makes a
// fresh game folder with the stand-in game in it, sets the game's registry
// key, runs a release, checks what its windows show and where, and then what
// it left behind: the installed file byte for byte against our writer's
// output, the registry records, the temporary file, and whether the game was
// started. Every step is saved as a screenshot under the build folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/pe_image.h"
#include "platform/pe_resources.h"
#include "platform/pictures.h"
#include "platform/win32/wide.h"
#include "store/scrambler.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/e2e_support.h"
#include "tools/trntool/description.h"
#include "tools/trntool/release_identity.h"
#include "tournament/tournament.h"

using namespace kordalia;
using namespace kordalia::e2e;
namespace fs = std::filesystem;

namespace {


constexpr wchar_t kOpenError[] = L"Ошибка при открытии файла турнира ";
constexpr wchar_t kNotInstalled[] =
    L"На Вашем компьютере не установлена программа \"КОРДАЛИЯ\".Текущую версию Вы можете получить по адресу "
    L"http://www.kordalia.example/";
constexpr wchar_t kSampleName[] = L"Кубок Кордалии 2026";

// Files

Bytes Concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    Bytes out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Every file below a folder with its size and a hash of its bytes: two
// snapshots are equal when nothing in the folder was written.
std::map<std::wstring, std::string> FolderSnapshot(const fs::path& folder) {
    std::map<std::wstring, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string what = "folder";
        if (entry.is_regular_file()) {
            std::uint64_t hash = 1469598103934665603ull;
            for (std::uint8_t b : ReadBytes(entry.path())) hash = (hash ^ b) * 1099511628211ull;
            what = std::to_string(entry.file_size()) + " bytes, hash " + std::to_string(hash);
        }
        files[fs::relative(entry.path(), folder).wstring()] = what;
    }
    return files;
}

// The names of the files created in a folder while the watch lives, as the
// system reports them: what a program wrote there and deleted again.
class CreatedFiles {
public:
    explicit CreatedFiles(const fs::path& folder)
        : FFolder(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)) {
        FOverlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Listen();
    }
    ~CreatedFiles() {
        if (FListening && CancelIo(FFolder)) WaitForSingleObject(FOverlapped.hEvent, kDefaultTimeoutMs);
        if (FFolder != INVALID_HANDLE_VALUE) CloseHandle(FFolder);
        CloseHandle(FOverlapped.hEvent);
    }
    CreatedFiles(const CreatedFiles&) = delete;
    CreatedFiles& operator=(const CreatedFiles&) = delete;

    // Every name reported so far; reports still on their way get a moment.
    std::set<std::wstring> Names() {
        while (FListening && WaitForSingleObject(FOverlapped.hEvent, 200) == WAIT_OBJECT_0) {
            DWORD size = 0;
            FListening = false;
            if (!GetOverlappedResult(FFolder, &FOverlapped, &size, FALSE)) break;
            for (DWORD at = 0; size > 0;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(FBuffer.data() + at);
                if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME)
                    FNames.emplace(info->FileName, info->FileNameLength / sizeof(wchar_t));
                if (!info->NextEntryOffset) break;
                at += info->NextEntryOffset;
            }
            Listen();
        }
        return FNames;
    }

private:
    void Listen() {
        ResetEvent(FOverlapped.hEvent);
        FListening = FFolder != INVALID_HANDLE_VALUE &&
                     ReadDirectoryChangesW(FFolder, FBuffer.data(), static_cast<DWORD>(FBuffer.size()), FALSE,
                                           FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &FOverlapped, nullptr);
    }

    HANDLE FFolder;
    OVERLAPPED FOverlapped{};
    alignas(DWORD) std::array<std::uint8_t, 16384> FBuffer{};
    bool FListening = false;
    std::set<std::wstring> FNames;
};

// The installer's temporary file: the system's temporary folder, as this
// process (of the same Wine prefix) sees it, with "temp.trn".
std::wstring TempTrn() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + L"temp.trn";
}

// The game's registry key

struct RegValue {
    DWORD type = 0;
    Bytes data;
    bool operator==(const RegValue&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RegValue& v) {
    out << "type " << v.type << ", " << v.data.size() << " bytes";
    if (v.type != REG_SZ) return out;
    std::wstring text(v.data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), v.data.data(), text.size() * sizeof(wchar_t));
    return out << " \"" << Utf8(text) << "\"";
}

void CleanGameKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey); }

// A value of the game's key as it is stored: its type and bytes.
std::optional<RegValue> RawValue(const std::wstring& subKey, const std::wstring& name) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, GameKeyPath(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<RegValue> value;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        value = RegValue{type, Bytes(size)};
        RegQueryValueExW(key, name.c_str(), nullptr, &type, value->data.data(), &size);
    }
    RegCloseKey(key);
    return value;
}

// A string value as the W functions store it: UTF-16 with its terminating zero.
RegValue StoredString(const std::wstring& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
    return {REG_SZ, Bytes(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// Every value below the game's key by its path: two snapshots are equal when
// nothing was recorded.
void AddKeySnapshot(HKEY key, const std::wstring& path, std::map<std::wstring, RegValue>& values) {
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        RegValue v{type, Bytes(size)};
        nameLength = 16384;
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, v.data.data(), &size);
        values[path + name] = v;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        values[path + name + L"\\"] = {};
        HKEY sub;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        AddKeySnapshot(sub, path + name + L"\\", values);
        RegCloseKey(sub);
    }
}

std::map<std::wstring, RegValue> KeySnapshot() {
    std::map<std::wstring, RegValue> values;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    AddKeySnapshot(key, L"", values);
    RegCloseKey(key);
    return values;
}

// Tournaments, made by our writer

struct TourShape {
    std::wstring name;
    bool terms = false;
    bool lines = false;
    std::vector<int> pictureSlots;  // 8 wallpaper, 10 and 11 the dialog's pictures
};

Bytes Fixture(const char* name) { return ReadBytes(Built(KORDALIA_FIXTURES "/trntool") / name); }

void Fill(TTournament& t, const TourShape& shape) {
    t.SetName(Cp1251FromWide(shape.name));
    if (shape.lines) t.Lines().Add(Cp1251FromWide(L"Бегущая строка турнира"));
    if (shape.terms) t.SetTerms(Fixture("terms.rtf"));
    for (int slot : shape.pictureSlots) {
        if (slot == 8) t.SetPicture(slot, PictureKind::Jpeg, Fixture("tiny.jpg"));
        else if (slot == 10) t.SetPicture(slot, PictureKind::Gif, Fixture("tiny.gif"));
        else t.SetPicture(slot, PictureKind::Bitmap, Fixture("tiny.bmp"));
    }
    SeatRecord seat;
    seat.Style = 2;
    t.GetRound(t.AddRound()).SetSeatRecord(1, seat);
}

Bytes TournamentFile(const TourShape& shape) {
    TTournament t;
    Fill(t, shape);
    return t.SaveToBytes();
}

// The same tournament as version 1.0 wrote it: the old signature and no
// terms block. The installer writes it anew, so the installed file is the
// 1.1 file, not these bytes.
Bytes Version10File(const TourShape& shape) {
    TTournament t;
    Fill(t, shape);
    Bytes body = t.BuildBody();
    std::memcpy(body.data() + 2 + t.Name().size(), "KordaliaTOUR_1.0", 16);
    body.resize(body.size() - 4);
    ScrambleBytes(body, kTournamentKey);
    return body;
}

// Equal bytes; otherwise the sizes and the first difference, not the bytes.
::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first difference at " << (diff.first - actual.begin());
}

// What our writer makes of a payload: the file an installation must leave.
Bytes WrittenAnew(std::span<const std::uint8_t> payload) {
    TTournament t;
    EXPECT_TRUE(t.LoadFromBytes(payload, true));
    return t.SaveToBytes();
}

// What the windows must show

constexpr const wchar_t* kAnyText = nullptr;

struct ExpectedControl {
    const wchar_t* name;
    const wchar_t* text;  // kAnyText: not checked
    Bounds bounds;        // in the parent's client area
};

const ExpectedControl kDialogFrame[] = {
    {L"Panel1", kAnyText, {0, 0, 500, 195}},
    {L"Panel2", kAnyText, {6, 6, 488, 183}},
    {L"NB", kAnyText, {5, 5, 478, 173}},
};
const ExpectedControl kStartPage[] = {
    {L"Panel4", kAnyText, {0, 0, 478, 113}},
    {L"Button2", L"Продолжить", {224, 123, 120, 42}},
    {L"Button3", L"Выход", {352, 123, 120, 42}},
};
const ExpectedControl kEndedPage[] = {
    {L"Label4", L"Турнирный выпуск успешно установлен.", {0, 16, 477, 29}},
    {L"Label5", L"Вы хотите сейчас начать его играть?", {-4, 40, 477, 29}},
    {L"btKordalia", L"Да", {228, 123, 120, 42}},
    {L"Button7", L"Нет", {352, 123, 120, 42}},
};
const ExpectedControl kErrorPage[] = {
    {L"ErrorText", kAnyText, {4, 20, 469, 77}},
    {L"Button4", L"Выход", {352, 123, 120, 42}},
};
const ExpectedControl kYNPage[] = {
    {L"Label1", L"Этот турнир уже был установлен на Вашем компьютере. Установить еще раз?", {4, 48, 469, 57}},
    {L"Button5", L"Да", {228, 123, 120, 42}},
    {L"Button6", L"Нет", {352, 123, 120, 42}},
};
const ExpectedControl kTermsPanel[] = {
    {L"CommP1", kAnyText, {7, 7, 603, 359}},
    {L"Label1", L"Условия проведения турнира", {7, 7, 589, 20}},
    {L"RComm", kAnyText, {7, 31, 587, 274}},
    {L"Button2", L"Согласен", {344, 311, 120, 42}},
    {L"Button3", L"Не согласен", {472, 311, 120, 42}},
};

std::uint32_t WindowColour() {
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class InstallerE2E : public ::testing::Test {
protected:
    void SetUp() override {
        stub_ = Built(TRNSETUP_EXE);
        ASSERT_TRUE(fs::exists(stub_)) << "the installer stub is not built: " << stub_.string();
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                (L"kordalia-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
        fs::remove_all(root_);
        UseGameFolder(root_ / L"Games" / L"Kordalia");
        CleanGameKey();
        SetString(L"", L"Kordalia", game_);
        DeleteFileW(TempTrn().c_str());

        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots_ = Built(KORDALIA_SCREENSHOTS) / test->test_suite_name() / test->name();
        fs::remove_all(shots_);
        fs::create_directories(shots_);
    }

    void TearDown() override {
        run_.reset();
        CleanGameKey();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A game folder (created, with the stand-in game in it) that the key names.
    void UseGameFolder(const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(Built(STANDIN_GAME_EXE), folder / L"kordalia.exe", fs::copy_options::overwrite_existing);
        gameFolder_ = folder;
        game_ = folder.wstring() + L"\\";
        SetString(L"", L"Kordalia", game_);
    }

    // The release FileName in a folder of its own: the stub and the payload.
    fs::path Release(const std::wstring& fileName, std::span<const std::uint8_t> payload) {
        const fs::path release = root_ / L"release" / fileName;
        WriteBytes(release, Concat(ReadBytes(stub_), payload));
        return release;
    }

    InstallerRun& Start(const fs::path& release, const Environment& environment = {}) {
        run_.reset();
        run_.emplace(release.wstring(), release.parent_path().wstring(), environment);
        return *run_;
    }

    // The environment that makes Folder (created) the installer's temporary folder.
    static Environment TempFolderAt(const fs::path& folder) {
        fs::create_directories(folder);
        return {{L"TEMP", folder.wstring()}, {L"TMP", folder.wstring()}};
    }

    // Waits for one of the states, saves its screenshot and returns it.
    std::wstring See(std::initializer_list<std::wstring_view> states) { return See(*run_, states); }
    std::wstring See(InstallerRun& run, std::initializer_list<std::wstring_view> states) {
        const std::wstring state = run.WaitForState(states);
        std::wstring name = std::to_wstring(++shotCount_);
        if (name.size() < 2) name.insert(0, L"0");
        name += L"-" + shotPrefix_;
        for (wchar_t c : state) name += static_cast<wchar_t>(towlower(c));
        EXPECT_TRUE(run.SaveStepScreenshot((shots_ / (name + L".bmp")).wstring()));
        return state;
    }
    // What the installer shows after a press on page Start or on the terms panel.
    std::wstring Next() { return See({kStateTerms, kPageYN, kPageEnded, kPageError, kStateMessageBox}); }

    HWND Page(const wchar_t* page) {
        for (HWND w : ChildrenOf(run_->DialogControl(L"NB")))
            if (CaptionOf(w) == page) return w;
        ADD_FAILURE() << "the notebook has no page " << Utf8(page);
        return nullptr;
    }

    void ExpectControls(HWND top, std::span<const ExpectedControl> controls) {
        for (const ExpectedControl& c : controls) {
            SCOPED_TRACE(Utf8(c.name));
            HWND w = FindControl(top, c.name);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(Shown(w));
            EXPECT_EQ(BoundsInParent(w), c.bounds);
            if (c.text) {
                EXPECT_EQ(TextOf(w), c.text);
            }
        }
    }

    // The dialog on Page alone, its client area 500 x 195 in the middle of
    // the screen, its frame and notebook in place.
    void ExpectDialogOn(const wchar_t* page, std::span<const ExpectedControl> controls) {
        ASSERT_EQ(run_->ShownPage(), page);
        HWND dialog = run_->Dialog();
        EXPECT_EQ(ClassOf(dialog), L"KordaliaWindow");
        const Bounds screen = Screen();
        EXPECT_EQ(ClientOnScreen(dialog), (Bounds{(screen.width - 500) / 2, (screen.height - 195) / 2, 500, 195}));
        ExpectControls(dialog, kDialogFrame);
        EXPECT_EQ(BoundsInParent(Page(page)), (Bounds{0, 0, 478, 173}));
        ExpectControls(dialog, controls);
    }

    void ExpectErrorPage(const std::wstring& text) {
        ExpectDialogOn(kPageError, kErrorPage);
        EXPECT_EQ(TextOf(run_->DialogControl(L"ErrorText")), text);
    }

    // Page Start with the tournament's name; the setup window behind it
    // covers the screen, takes no input, and has the banner strip along its
    // bottom and the terms panel hidden.
    void ExpectStartPage(const std::wstring& name) {
        ExpectDialogOn(kPageStart, kStartPage);
        EXPECT_EQ(TextOf(run_->DialogControl(L"TourName")), name);
        EXPECT_EQ(TextOf(run_->DialogControl(L"Label2")), L"Установка турнирного выпуска");
        // Page Scale, shown while loading, keeps its text.
        EXPECT_EQ(TextOf(run_->DialogControl(L"ScaleText")), L"Ждите. Идет загрузка...");
        EXPECT_EQ(BoundsInParent(run_->DialogControl(L"ScaleText")), (Bounds{4, 56, 469, 24}));
        HWND setup = run_->SetupWindow();
        const Bounds screen = Screen();
        EXPECT_TRUE(Shown(setup));
        EXPECT_FALSE(Enabled(setup));
        EXPECT_EQ(BoundsInParent(setup), screen);
        EXPECT_EQ(ClientOnScreen(setup), screen);
        EXPECT_EQ(BoundsInParent(run_->SetupControl(L"RunString")),
                  (Bounds{0, screen.height - 51, screen.width, 51}));
        EXPECT_FALSE(Shown(run_->SetupControl(L"CommP")));
    }

    // The terms panel in the middle of the enabled setup window, the dialog
    // hidden, the terms as text in the box.
    void ExpectTermsPanel(std::initializer_list<const wchar_t*> phrases) {
        HWND setup = run_->SetupWindow();
        EXPECT_FALSE(Shown(run_->Dialog()));
        EXPECT_TRUE(Shown(setup));
        EXPECT_TRUE(Enabled(setup));
        const Bounds client = ClientOnScreen(setup);
        EXPECT_EQ(BoundsInParent(run_->SetupControl(L"CommP")),
                  (Bounds{(client.width - 617) / 2, (client.height - 373) / 2, 617, 373}));
        ExpectControls(setup, kTermsPanel);
        const std::wstring terms = TextOf(run_->SetupControl(L"RComm"));
        for (const wchar_t* phrase : phrases) EXPECT_NE(terms.find(phrase), std::wstring::npos) << Utf8(terms);
        EXPECT_EQ(terms.find(L"\\rtf"), std::wstring::npos) << "the terms show as rich text source";
    }

    // Page Ended, the setup window hidden. Where the two labels overlap, the
    // second is on top, so both lines show whole.
    void ExpectEndedPage() {
        ExpectDialogOn(kPageEnded, kEndedPage);
        EXPECT_FALSE(Shown(run_->SetupWindow()));
        // Page Scale told what went on while the file was written.
        EXPECT_EQ(TextOf(run_->DialogControl(L"ScaleText")), L"Ждите. Идет копирование...");
        const POINT inBoth{200, 42};
        EXPECT_EQ(DesignerName(ChildWindowFromPointEx(Page(kPageEnded), inBoth, CWP_SKIPINVISIBLE)), L"Label5")
            << "where Label4 and Label5 overlap, Label4 covers the top of Label5's text";
    }

    // The file our writer makes of the payload lies at Target, recorded under the name.
    void ExpectInstalled(const std::wstring& target, std::span<const std::uint8_t> payload, const std::wstring& name) {
        EXPECT_TRUE(SameBytes(ReadBytes(target), WrittenAnew(payload))) << Utf8(target);
        EXPECT_EQ(ReadString(L"", L"Last Tour"), name);
        EXPECT_EQ(ReadString(L"Tournaments", name), target);
    }

    // Runs a release without terms through page Start to page Ended, where it stays.
    void InstallUpToEnded(const fs::path& release, const Environment& environment = {}) {
        Start(release, environment);
        ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
        run_->PressDialogButton(L"Button2");
        ASSERT_EQ(Next(), kPageEnded);
    }

    void ExpectNoTempFile() { EXPECT_FALSE(fs::exists(TempTrn())) << Utf8(TempTrn()) << " is left"; }

    // The stand-in game ran from the game folder, without arguments.
    void ExpectGameStarted() {
        const fs::path mark = gameFolder_ / L"started.txt";
        // Right after the rename the game still holds the mark for deleting,
        // and opening it fails for a moment: the mark counts once it is read.
        Bytes read;
        ASSERT_TRUE(WaitUntil([&] { return !(read = ReadBytes(mark)).empty(); }, kDefaultTimeoutMs))
            << "the game was not started";
        std::string commandLine(read.begin(), read.end());
        while (!commandLine.empty() && commandLine.back() == ' ') commandLine.pop_back();
        std::erase(commandLine, '"');
        EXPECT_EQ(commandLine, Utf8(game_ + L"kordalia.exe"));
    }
    void ExpectGameNotStarted() { EXPECT_FALSE(fs::exists(gameFolder_ / L"started.txt")); }

    void PressAndExpectEnd(bool dialog, const wchar_t* button) {
        if (dialog) run_->PressDialogButton(button);
        else run_->PressSetupButton(button);
        EXPECT_EQ(run_->WaitForExit(), 0u);
    }

    fs::path stub_, root_, gameFolder_, shots_;
    std::wstring game_;  // the game folder as the key holds it, with a trailing "\"
    std::optional<InstallerRun> run_;
    int shotCount_ = 0;
    std::wstring shotPrefix_;
};

TEST_F(InstallerE2E, TournamentWithTermsInstallsOnceTheTermsAreAccepted) {
    const Bytes payload = trntool::PackDescriptionFile(Built(KORDALIA_EXAMPLES "/tournament.json"));
    Start(Release(L"cup2001.exe", payload));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    ExpectStartPage(kSampleName);
    EXPECT_TRUE(Shown(run_->DialogControl(L"B1Panel")));
    EXPECT_TRUE(Shown(run_->DialogControl(L"B2Panel")));
    ExpectControls(run_->Dialog(), std::vector<ExpectedControl>{{L"B1Panel", kAnyText, {6, 122, 210, 44}},
                                                            {L"B2Panel", kAnyText, {349, 0, 129, 113}},
                                                            {L"Panel11", kAnyText, {18, 0, 110, 110}},
                                                            {L"TourName", kAnyText, {0, 29, 349, 72}}});
    ExpectNoTempFile();

    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kStateTerms);
    ExpectTermsPanel({L"Условия проведения турнира", L"«Кубок Кордалии 2026»", L"Оргкомитет турнира"});

    run_->PressSetupButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectEndedPage();
    ExpectInstalled(game_ + L"Tournament\\cup2001.trn", payload, kSampleName);
    ExpectNoTempFile();
    ExpectGameNotStarted();

    PressAndExpectEnd(true, L"btKordalia");
    ExpectGameStarted();
}

TEST_F(InstallerE2E, WithoutTermsContinueGoesStraightToCopyingAndNoEndsWithoutTheGame) {
    // A version 1.0 file, which has no terms: what is installed is the
    // tournament written anew, not the payload's bytes.
    const TourShape shape{L"Осенний турнир", false, true, {}};
    const Bytes payload = Version10File(shape);
    ASSERT_FALSE(SameBytes(payload, WrittenAnew(payload)));
    Start(Release(L"autumn.exe", payload));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectEndedPage();
    ExpectInstalled(game_ + L"Tournament\\autumn.trn", payload, shape.name);

    PressAndExpectEnd(true, L"Button7");
    ExpectGameNotStarted();
}

TEST_F(InstallerE2E, RefusingTheTermsWritesNothing) {
    const fs::path release = Release(L"cup.exe", TournamentFile({L"Турнир с условиями", true, true, {}}));
    const auto files = FolderSnapshot(root_);
    const auto key = KeySnapshot();
    Start(release);

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kStateTerms);
    PressAndExpectEnd(false, L"Button3");

    EXPECT_EQ(FolderSnapshot(root_), files);
    EXPECT_EQ(KeySnapshot(), key);
    ExpectNoTempFile();
}

TEST_F(InstallerE2E, WithoutTheGameTheErrorPageSaysItIsNotInstalled) {
    struct Case {
        const wchar_t* what;
        std::optional<std::wstring> value;  // none: no value "Kordalia"
    };
    const Case cases[] = {
        {L"no-value-", std::nullopt},
        {L"empty-value-", L""},
        {L"missing-folder-", (root_ / L"No such folder").wstring() + L"\\"},
    };
    const fs::path release = Release(L"cup.exe", TournamentFile({L"Турнир", false, false, {}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.what));
        shotPrefix_ = c.what;
        CleanGameKey();
        if (c.value) SetString(L"", L"Kordalia", *c.value);
        const auto files = FolderSnapshot(root_);
        const auto key = KeySnapshot();
        Start(release);

        ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
        run_->PressDialogButton(L"Button2");
        ASSERT_EQ(Next(), kPageError);
        ExpectErrorPage(kNotInstalled);
        EXPECT_TRUE(Shown(run_->SetupWindow()));
        EXPECT_FALSE(Enabled(run_->SetupWindow()));
        PressAndExpectEnd(true, L"Button4");

        EXPECT_EQ(FolderSnapshot(root_), files);
        EXPECT_EQ(KeySnapshot(), key);
    }
}

TEST_F(InstallerE2E, AGameFolderValueThatIsNotAStringShowsAMessageAndStaysOnStart) {
    const DWORD number = 7;
    SetGameValue(L"", L"Kordalia", REG_DWORD, &number, sizeof number);
    const fs::path release = Release(L"cup.exe", TournamentFile({L"Турнир", false, false, {}}));
    const auto files = FolderSnapshot(root_);
    Start(release);

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kStateMessageBox);
    HWND box = FindMessageBox(run_->Process().Id());
    EXPECT_EQ(MessageOf(box), L"Invalid data type for 'Kordalia'");
    // The box comes in front of the full-screen setup window, not behind it.
    EXPECT_TRUE(Above(box, run_->SetupWindow()));
    const Bounds onScreen = BoundsInParent(box);
    EXPECT_EQ(GetAncestor(WindowFromPoint({onScreen.left + onScreen.width / 2, onScreen.top + onScreen.height / 2}),
                          GA_ROOT),
              box);
    run_->PressMessageBoxOk();
    ASSERT_EQ(See({kPageStart}), kPageStart);
    ExpectStartPage(L"Турнир");
    PressAndExpectEnd(true, L"Button3");

    EXPECT_EQ(FolderSnapshot(root_), files);
    EXPECT_EQ(ReadString(L"", L"Last Tour"), std::nullopt);
}

class InstalledBefore : public InstallerE2E {
protected:
    void SetUp() override {
        InstallerE2E::SetUp();
        if (HasFatalFailure()) return;
        recorded_ = (root_ / L"elsewhere" / L"old cup.trn").wstring();
        WriteBytes(recorded_, old_);
        SetString(L"", L"Last Tour", L"Другой турнир");
        SetString(L"Tournaments", shape_.name, recorded_);
        payload_ = TournamentFile(shape_);
        release_ = Release(L"cup.exe", payload_);
    }

    const TourShape shape_{L"Кубок повторный", false, true, {11}};
    const Bytes old_{'o', 'l', 'd'};
    std::wstring recorded_;
    Bytes payload_;
    fs::path release_;
};

TEST_F(InstalledBefore, YesOverwritesTheRecordedFileWhereverItLies) {
    Start(release_);
    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageYN);
    ExpectDialogOn(kPageYN, kYNPage);

    run_->PressDialogButton(L"Button5");
    ASSERT_EQ(See({kPageEnded, kPageError}), kPageEnded);
    ExpectEndedPage();
    ExpectInstalled(recorded_, payload_, shape_.name);
    EXPECT_FALSE(fs::exists(gameFolder_ / L"Tournament"));
    PressAndExpectEnd(true, L"btKordalia");
    ExpectGameStarted();
}

TEST_F(InstalledBefore, NoLeavesEverythingAsItWas) {
    const auto files = FolderSnapshot(root_);
    const auto key = KeySnapshot();
    Start(release_);
    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageYN);
    PressAndExpectEnd(true, L"Button6");

    EXPECT_EQ(FolderSnapshot(root_), files);
    EXPECT_EQ(KeySnapshot(), key);
    ExpectGameNotStarted();
}

TEST_F(InstalledBefore, ARecordedFileThatIsGoneIsInstalledAnewUnderTheReleasesName) {
    fs::remove(recorded_);
    Start(release_);
    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectInstalled(game_ + L"Tournament\\cup.trn", payload_, shape_.name);
    EXPECT_FALSE(fs::exists(recorded_));
    PressAndExpectEnd(true, L"Button7");
}

TEST_F(InstalledBefore, ATargetThatCannotBeWrittenShowsTheCopyErrorAndKeepsTheOldFile) {
    const auto key = KeySnapshot();
    HANDLE held = CreateFileW(recorded_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Start(release_);
    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageYN);
    run_->PressDialogButton(L"Button5");
    const std::wstring state = See({kPageEnded, kPageError});
    CloseHandle(held);
    ASSERT_EQ(state, kPageError);
    ExpectErrorPage(L"Ошибка при копировании файла " + recorded_);
    EXPECT_TRUE(Shown(run_->SetupWindow()));
    PressAndExpectEnd(true, L"Button4");

    EXPECT_EQ(ReadBytes(recorded_), old_);
    EXPECT_EQ(FolderSnapshot(root_ / L"elsewhere").size(), 1u) << "something was left beside the old file";
    EXPECT_EQ(KeySnapshot(), key);
}

TEST_F(InstallerE2E, ATargetFolderThatCannotBeCreatedShowsTheFolderError) {
    WriteBytes(gameFolder_ / L"Tournament", Bytes{'x'});
    const fs::path release = Release(L"cup.exe", TournamentFile({L"Турнир", false, false, {}}));
    const auto files = FolderSnapshot(root_);
    const auto key = KeySnapshot();
    Start(release);

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageError);
    ExpectErrorPage(L"Ошибка при создании директория " + game_ + L"Tournament\\");
    EXPECT_TRUE(Shown(run_->SetupWindow()));
    PressAndExpectEnd(true, L"Button4");

    EXPECT_EQ(FolderSnapshot(root_), files);
    EXPECT_EQ(KeySnapshot(), key);
}

TEST_F(InstallerE2E, WithoutPayloadTheErrorNamesNoFileAndDeletesNothing) {
    // A temporary file of another run stays: the installer wrote none.
    WriteBytes(TempTrn(), Bytes{'k', 'e', 'e', 'p'});
    Start(Release(L"bare.exe", {}));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageError);
    ExpectErrorPage(kOpenError);
    EXPECT_FALSE(Shown(run_->SetupWindow()));
    PressAndExpectEnd(true, L"Button4");
    EXPECT_EQ(ReadBytes(TempTrn()), (Bytes{'k', 'e', 'e', 'p'}));
    DeleteFileW(TempTrn().c_str());
}

TEST_F(InstallerE2E, AnUnreadablePayloadNamesTheTemporaryFileWhichIsThenGone) {
    const Bytes good = TournamentFile({L"Турнир", true, true, {8, 10, 11}});
    const Bytes stub = ReadBytes(stub_);
    // Damaged size fields (SizeOfCode; the loader does not use it): zero puts
    // the start of the "payload" inside the code, the file's size puts it
    // behind the end of the file.
    const auto withSizeOfCode = [&](std::uint32_t size) {
        Bytes release = Concat(stub, good);
        std::uint32_t signature = 0;
        std::memcpy(&signature, release.data() + 0x3C, 4);
        std::memcpy(release.data() + signature + 28, &size, 4);
        return release;
    };

    struct Case {
        const wchar_t* what;
        Bytes release;
    };
    // Cut inside the terms, which only the full load reads: the check passes,
    // and the installer must not go on with a partly loaded tournament.
    const Bytes checkedButCut = [] {
        TTournament t;
        Fill(t, {L"Турнир", true, true, {8, 10, 11}});
        Bytes body = t.BuildBody();
        body.resize(body.size() - 3);
        ScrambleBytes(body, kTournamentKey);
        return body;
    }();
    TTournament probe;
    ASSERT_TRUE(probe.LoadFromBytes(checkedButCut, false));
    ASSERT_FALSE(probe.LoadFromBytes(checkedButCut, true));

    const Case cases[] = {
        {L"garbage-", Concat(stub, Bytes(1000, 0x5A))},
        {L"cut-in-terms-", Concat(stub, checkedButCut)},
        {L"truncated-", Concat(stub, std::span(good).first(good.size() / 2))},
        {L"short-header-", withSizeOfCode(0)},
        {L"long-header-", withSizeOfCode(static_cast<std::uint32_t>(stub.size() + good.size()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.what));
        shotPrefix_ = c.what;
        const fs::path release = root_ / L"release" / L"broken.exe";
        WriteBytes(release, c.release);
        Start(release);

        ASSERT_EQ(See({kPageStart, kPageError}), kPageError);
        ExpectErrorPage(kOpenError + TempTrn());
        EXPECT_FALSE(Shown(run_->SetupWindow()));
        ExpectNoTempFile();
        PressAndExpectEnd(true, L"Button4");
    }
}

TEST_F(InstallerE2E, ASignedReleaseInstallsThePayloadThatLiesBeforeItsSignature) {
    const Bytes payload = ReadBytes(Built(SIGNED_PAYLOAD));
    const fs::path release = root_ / L"release" / L"signed.exe";
    fs::create_directories(release.parent_path());
    fs::copy_file(Built(SIGNED_RELEASE), release);
    // The signing tool padded the payload with zero bytes before its table.
    const Bytes signedBytes = ReadBytes(release);
    const PeLayout layout = ReadPeLayout(signedBytes);
    ASSERT_TRUE(CertificateBehindImage(layout));
    ASSERT_GT(layout.certificate->offset, layout.imageSize + payload.size());
    Start(release);

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kStateTerms);
    run_->PressSetupButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectInstalled(game_ + L"Tournament\\signed.trn", payload, L"Турнир «Проба пера» №1");
    ExpectNoTempFile();
    PressAndExpectEnd(true, L"Button7");
}

TEST_F(InstallerE2E, PicturesThatCannotBeDecodedCountAsMissing) {
    TTournament t;
    Fill(t, {L"Турнир", false, false, {}});
    const Bytes garbage(64, 0x33);
    t.SetPicture(8, PictureKind::Jpeg, garbage);
    t.SetPicture(10, PictureKind::Gif, garbage);
    t.SetPicture(11, PictureKind::Bitmap, garbage);
    const Bytes payload = t.SaveToBytes();
    Start(Release(L"cup.exe", payload));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    EXPECT_FALSE(Shown(run_->DialogControl(L"B1Panel")));
    EXPECT_FALSE(Shown(run_->DialogControl(L"B2Panel")));
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    // The pictures travel on as they are: the game may read them its own way.
    ExpectInstalled(game_ + L"Tournament\\cup.trn", payload, L"Турнир");
    PressAndExpectEnd(true, L"Button7");
}

TEST_F(InstallerE2E, ClosingTheSetupWindowOverTheTermsRefusesThem) {
    const fs::path release = Release(L"cup.exe", TournamentFile({L"Турнир с условиями", true, false, {}}));
    const auto files = FolderSnapshot(root_);
    const auto key = KeySnapshot();
    Start(release);

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kStateTerms);
    PostMessageW(run_->SetupWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(run_->WaitForExit(), 0u);

    EXPECT_EQ(FolderSnapshot(root_), files);
    EXPECT_EQ(KeySnapshot(), key);
}

// Terms written as authors write them, each packed by trntool from a
// description: whatever the file's encoding, the player reads the same text.
TEST_F(InstallerE2E, TermsInEveryCommonEncodingShowTheSameText) {
    const std::wstring lines[] = {L"Условия «Зимнего кубка» — для всех", L"Ёлка №5, взнос 10 € (ёж)"};
    const std::wstring text = lines[0] + L"\r\n" + lines[1] + L"\r\n";
    const auto utf8 = [](const std::wstring& w) {
        const std::string s = Utf8(w);
        return Bytes(s.begin(), s.end());
    };
    const auto utf16 = [](const std::wstring& w, bool bigEndian) {
        Bytes out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
        for (wchar_t c : w) {
            const auto high = static_cast<std::uint8_t>(c >> 8), low = static_cast<std::uint8_t>(c & 0xFF);
            out.push_back(bigEndian ? high : low);
            out.push_back(bigEndian ? low : high);
        }
        return out;
    };
    const std::string cp1251 = Cp1251FromWide(text);
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    for (char c : cp1251) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') rtf += "\\par\n";
        else if (b >= 0x80) rtf += "\\'" + std::string{"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
        else if (c != '\r') rtf += c;
    }
    rtf += "}";
    const Bytes bom{0xEF, 0xBB, 0xBF};
    struct Case {
        const wchar_t* what;
        const char* file;
        Bytes bytes;
    };
    const Case cases[] = {
        {L"utf8", "terms.txt", utf8(text)},
        {L"utf8-bom", "terms.txt", Concat(bom, utf8(text))},
        {L"utf16le", "terms.txt", utf16(text, false)},
        {L"utf16be", "terms.txt", utf16(text, true)},
        {L"cp1251", "terms.txt", Bytes(cp1251.begin(), cp1251.end())},
        {L"rtf", "terms.rtf", Bytes(rtf.begin(), rtf.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.what));
        shotPrefix_ = std::wstring(c.what) + L"-";
        const fs::path folder = root_ / (std::wstring(L"description-") + c.what);
        WriteBytes(folder / c.file, c.bytes);
        const std::string json = std::string("{\"name\": \"") + Utf8(L"Зимний кубок") + "\", \"terms\": {\"file\": \"" +
                                 c.file + "\"}}";
        WriteBytes(folder / "tournament.json", Bytes(json.begin(), json.end()));
        Start(Release(std::wstring(L"winter-") + c.what + L".exe",
                      trntool::PackDescriptionFile(folder / "tournament.json")));

        ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
        run_->PressDialogButton(L"Button2");
        ASSERT_EQ(Next(), kStateTerms);
        ExpectTermsPanel({lines[0].c_str(), lines[1].c_str()});
        PressAndExpectEnd(false, L"Button3");
    }
}

TEST_F(InstallerE2E, ARecordedPathWithoutAFolderGivesAMessageAndStaysOnTheQuestion) {
    const Bytes payload = TournamentFile({L"Турнир", false, false, {}});
    const fs::path release = Release(L"cup.exe", payload);
    // Recorded without a folder: found beside the installer, whose working folder it is.
    WriteBytes(release.parent_path() / L"old.trn", Bytes{1, 2, 3});
    SetString(L"Tournaments", L"Турнир", L"old.trn");
    Start(release);

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageYN);
    run_->PressDialogButton(L"Button5");
    ASSERT_EQ(See({kStateMessageBox, kPageEnded, kPageError}), kStateMessageBox);
    EXPECT_EQ(MessageOf(FindMessageBox(run_->Process().Id())), L"Unable to create directory");
    run_->PressMessageBoxOk();
    ASSERT_EQ(See({kPageYN}), kPageYN);
    PressAndExpectEnd(true, L"Button6");
    EXPECT_EQ(ReadBytes(release.parent_path() / L"old.trn"), (Bytes{1, 2, 3}));
}

TEST_F(InstallerE2E, AnExistingTemporaryFileIsReplacedAndDeleted) {
    WriteBytes(TempTrn(), Bytes(50000, 0x11));
    Start(Release(L"cup.exe", TournamentFile({L"Свежий турнир", false, false, {}})));
    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    EXPECT_EQ(TextOf(run_->DialogControl(L"TourName")), L"Свежий турнир");
    ExpectNoTempFile();
    PressAndExpectEnd(true, L"Button3");
}

TEST_F(InstallerE2E, AGameFolderWithBlanksStartsTheGameNotAProgramNamedAfterTheFirstWord) {
    UseGameFolder(root_ / L"Program Files" / L"Kordalia");
    const fs::path trap = root_ / L"Program.exe";
    fs::copy_file(Built(STANDIN_GAME_EXE), trap);
    const Bytes payload = TournamentFile({L"Турнир", false, false, {}});
    Start(Release(L"cup.exe", payload));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectInstalled(game_ + L"Tournament\\cup.trn", payload, L"Турнир");
    PressAndExpectEnd(true, L"btKordalia");
    ExpectGameStarted();
    EXPECT_FALSE(fs::exists(root_ / L"started.txt")) << "Program.exe ran";
}

TEST_F(InstallerE2E, AReleaseNamedInCyrillicInstallsAFileOfThatName) {
    const TourShape shape{L"Кубок весны «Первоцвет»", false, true, {}};
    const Bytes payload = TournamentFile(shape);
    Start(Release(L"Кубок.exe", payload));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    EXPECT_EQ(TextOf(run_->DialogControl(L"TourName")), shape.name);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectInstalled(game_ + L"Tournament\\Кубок.trn", payload, shape.name);
    PressAndExpectEnd(true, L"Button7");
}

TEST_F(InstallerE2E, PicturesAndBannerLinesFillTheWindowsAndTheirAbsenceLeavesThemEmpty) {
    struct Case {
        const wchar_t* what;
        std::vector<int> slots;
        bool lines;
        bool frontPicture;   // slot 11: the framed panel B1Panel
        bool rightPicture;   // slot 10: the right-hand panel B2Panel
        bool wallpaper;      // slot 8
    };
    const Case cases[] = {
        {L"none-", {}, false, false, false, false},
        {L"front-", {11}, true, true, false, false},
        {L"right-", {10}, false, false, true, false},
        {L"all-", {8, 10, 11}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.what));
        shotPrefix_ = c.what;
        Start(Release(L"pictures.exe", TournamentFile({L"Турнир с картинками", false, c.lines, c.slots})));
        ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);

        EXPECT_EQ(Shown(run_->DialogControl(L"B1Panel")), c.frontPicture);
        EXPECT_EQ(Shown(run_->DialogControl(L"B2Panel")), c.rightPicture);
        // Without the right-hand picture the title and the name take the whole width.
        const int width = c.rightPicture ? 349 : 478;
        EXPECT_EQ(BoundsInParent(run_->DialogControl(L"Label2")), (Bounds{0, 0, width, 29}));
        EXPECT_EQ(BoundsInParent(run_->DialogControl(L"TourName")), (Bounds{0, 29, width, 72}));
        EXPECT_EQ(BoundsInParent(run_->DialogControl(L"Button2")), (Bounds{224, 123, 120, 42}));

        // Above the banner strip the setup window shows its wallpaper, or
        // nothing but the window colour; the dialog is left out.
        HWND setup = run_->SetupWindow();
        const PixelImage image = CaptureClient(setup);
        const Bounds dialog = BoundsInParent(run_->Dialog());
        int foreign = 0;
        for (int y = 0; y < image.Height - 51; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const bool inDialog = x >= dialog.left && x < dialog.left + dialog.width && y >= dialog.top &&
                                      y < dialog.top + dialog.height;
                foreign += !inDialog && image.At(x, y) != WindowColour();
            }
        if (c.wallpaper) {
            EXPECT_GT(foreign, 0);
        } else {
            EXPECT_EQ(foreign, 0);
        }

        // The banner runs: its yellow letters come into the strip, with the
        // tournament's lines or, without them, the installer's own line.
        HWND strip = run_->SetupControl(L"RunString");
        EXPECT_TRUE(WaitUntil(
            [&] {
                const PixelImage s = CaptureClient(strip);
                return std::count(s.Pixels.begin(), s.Pixels.end(), 0xFFFFFF00u) > 50;
            },
            kDefaultTimeoutMs))
            << "no letters run in the banner";
        EXPECT_TRUE(run_->SaveStepScreenshot((shots_ / (std::wstring(c.what) + L"banner.bmp")).wstring()));
        PressAndExpectEnd(true, L"Button3");
    }
}

// Paths come from the system and go back to it as they are: letters that
// code page 1251 does not hold, in the release's folder and name, in the
// temporary folder and in the game folder, are neither lost nor exchanged for
// look-alikes (which here name another tournament's release).
TEST_F(InstallerE2E, PathsWithLettersOutsideCodePage1251AreUsedExactly) {
    struct Case {
        const wchar_t* what;
        const wchar_t* releaseFolder;
        const wchar_t* release;    // the release's name without ".exe"
        const wchar_t* lookAlike;  // another tournament's release beside it
        const wchar_t* tempFolder;
        const wchar_t* gameFolder;  // below "Игры"
    };
    const Case cases[] = {
        {L"latin-", L"José", L"Copa-España", L"Copa-Espana", L"Zoë", L"Café Zoë"},
        {L"kazakh-", L"Қазақ", L"Қазақ кубогы", L"Казак кубогы", L"Уақытша Қазақ", L"Café Қазақ"},
    };
    const std::wstring name = L"Кубок Испании";
    const Bytes payload = TournamentFile({name, false, true, {}});
    const Bytes other = Concat(ReadBytes(stub_), TournamentFile({L"Другой турнир", false, true, {}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.what));
        shotPrefix_ = c.what;
        CleanGameKey();
        UseGameFolder(root_ / L"Игры" / c.gameFolder);
        const fs::path release = root_ / c.releaseFolder / (std::wstring(c.release) + L".exe");
        WriteBytes(release, Concat(ReadBytes(stub_), payload));
        WriteBytes(release.parent_path() / (std::wstring(c.lookAlike) + L".exe"), other);
        const fs::path temp = root_ / c.tempFolder;
        const Environment environment = TempFolderAt(temp);
        CreatedFiles tempFiles(temp);

        InstallUpToEnded(release, environment);
        const std::wstring target = game_ + L"Tournament\\" + c.release + L".trn";
        ExpectInstalled(target, payload, name);
        EXPECT_EQ(RawValue(L"Tournaments", name), StoredString(target));
        EXPECT_EQ(FolderSnapshot(gameFolder_ / L"Tournament").size(), 1u);
        PressAndExpectEnd(true, L"btKordalia");
        ExpectGameStarted();
        EXPECT_EQ(tempFiles.Names(), std::set<std::wstring>{L"temp.trn"});
        EXPECT_TRUE(fs::is_empty(temp));
    }
}

// Two installers at once with the same temporary folder. The first is held
// while it has its temporary file, so that the second meets it there every
// time, not only when the timing happens to make them meet: each keeps a file
// of its own, shows and installs its own tournament, and leaves nothing behind.
TEST_F(InstallerE2E, TwoInstallersAtOnceEachInstallTheirOwnTournament) {
    struct Side {
        const wchar_t* release;  // without ".exe"
        const wchar_t* name;
        Bytes payload;
    };
    // A wallpaper of some megabytes keeps the first installer at its
    // temporary file long enough to be caught there.
    const auto payload = [](const wchar_t* name) {
        TTournament t;
        Fill(t, {name, false, false, {}});
        t.SetPicture(8, PictureKind::Jpeg, Bytes(std::size_t{8} << 20, 0x33));
        return t.SaveToBytes();
    };
    const Side sides[] = {{L"first", L"Первый турнир", payload(L"Первый турнир")},
                          {L"second", L"Второй турнир", payload(L"Второй турнир")}};
    const fs::path first = Release(L"first.exe", sides[0].payload), second = Release(L"second.exe", sides[1].payload);
    const fs::path temp = root_ / L"Temp";
    const Environment environment = TempFolderAt(temp);
    CreatedFiles tempFiles(temp);

    Start(first, environment);
    const fs::path firstTemp = temp / L"temp.trn";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(firstTemp); }, kDefaultTimeoutMs, run_->Process().Handle()));
    run_->Process().Suspend();
    ASSERT_TRUE(fs::exists(firstTemp)) << "the first installer was past its temporary file before it could be held";
    InstallerRun secondRun(second.wstring(), second.parent_path().wstring(), environment);
    InstallerRun* runs[] = {&*run_, &secondRun};
    ASSERT_EQ(See(secondRun, {kPageStart, kPageError, kStateMessageBox}), kPageStart);
    run_->Process().Resume();
    ASSERT_EQ(See(*run_, {kPageStart, kPageError, kStateMessageBox}), kPageStart);
    EXPECT_EQ(tempFiles.Names(), (std::set<std::wstring>{L"temp (2).trn", L"temp.trn"}));

    for (int i : {0, 1}) {
        EXPECT_EQ(TextOf(runs[i]->DialogControl(L"TourName")), sides[i].name);
        runs[i]->PressDialogButton(L"Button2");
        ASSERT_EQ(See(*runs[i], {kPageEnded, kPageError, kStateMessageBox}), kPageEnded) << Utf8(sides[i].release);
        ExpectInstalled(game_ + L"Tournament\\" + sides[i].release + L".trn", sides[i].payload, sides[i].name);
    }
    for (InstallerRun* run : runs) {
        run->PressDialogButton(L"Button7");
        EXPECT_EQ(run->WaitForExit(), 0u);
    }
    EXPECT_EQ(ReadString(L"Tournaments", sides[0].name), game_ + L"Tournament\\first.trn");
    EXPECT_TRUE(fs::is_empty(temp));
}

// The temporary folder on a disk too small for the payload: page Error names
// the temporary file, and what was written of it is gone. The disk is a small
// tmpfs that with-full-temp.sh mounts around the tests when run as root.
TEST_F(InstallerE2E, AFullTemporaryDiskShowsTheOpenErrorAndLeavesNothingThere) {
    const char* mounted = std::getenv("KORDALIA_E2E_FULL_TEMP");
    if (!mounted || !*mounted)
        GTEST_SKIP() << "KORDALIA_E2E_FULL_TEMP names no small disk to fill "
                        "(tests/e2e/with-full-temp.sh mounts one when it runs as root)";
    const fs::path temp = Built(mounted);
    ASSERT_TRUE(fs::is_empty(temp)) << temp.string();
    // The disk's own size (std::filesystem::space reports the drive's).
    ULARGE_INTEGER free{}, capacity{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(temp.c_str(), &free, &capacity, nullptr));
    ASSERT_LE(capacity.QuadPart, 1u << 20) << temp.string() << " is not a small disk";
    TTournament t;
    Fill(t, {L"Турнир", false, false, {}});
    t.SetPicture(8, PictureKind::Jpeg, Bytes(static_cast<std::size_t>(free.QuadPart) + (64 << 10), 0x33));
    const fs::path release = Release(L"cup.exe", t.SaveToBytes());
    const auto files = FolderSnapshot(root_);
    const auto key = KeySnapshot();
    Start(release, TempFolderAt(temp));

    ASSERT_EQ(See({kPageStart, kPageError}), kPageError);
    ExpectErrorPage(kOpenError + temp.wstring() + L"\\temp.trn");
    EXPECT_FALSE(Shown(run_->SetupWindow()));
    PressAndExpectEnd(true, L"Button4");

    EXPECT_EQ(FolderSnapshot(temp), (std::map<std::wstring, std::string>{}));
    EXPECT_EQ(FolderSnapshot(root_), files);
    EXPECT_EQ(KeySnapshot(), key);
}

// Every download site calls its releases "setup.exe": another tournament's
// file of that name stays as it is, and the second goes beside it.
TEST_F(InstallerE2E, AnotherTournamentsReleaseOfTheSameNameInstallsBesideTheFirst) {
    const std::wstring firstName = L"Весенний кубок", secondName = L"Осенний кубок";
    const Bytes firstPayload = TournamentFile({firstName, false, true, {}});
    const Bytes secondPayload = TournamentFile({secondName, false, false, {}});
    const std::wstring firstFile = game_ + L"Tournament\\setup.trn", secondFile = game_ + L"Tournament\\setup (2).trn";

    shotPrefix_ = L"first-";
    InstallUpToEnded(Release(L"setup.exe", firstPayload));
    ExpectInstalled(firstFile, firstPayload, firstName);
    PressAndExpectEnd(true, L"Button7");
    const Bytes firstInstalled = ReadBytes(firstFile);

    shotPrefix_ = L"second-";
    InstallUpToEnded(Release(L"setup.exe", secondPayload));
    ExpectInstalled(secondFile, secondPayload, secondName);
    PressAndExpectEnd(true, L"Button7");

    EXPECT_EQ(ReadBytes(firstFile), firstInstalled);
    EXPECT_EQ(ReadString(L"Tournaments", firstName), firstFile);
}

TEST_F(InstallerE2E, AGameFolderValueWithoutTheTrailingSeparatorNamesTheFolder) {
    SetString(L"", L"Kordalia", gameFolder_.wstring());
    const Bytes payload = TournamentFile({L"Турнир", false, false, {}});

    InstallUpToEnded(Release(L"cup.exe", payload));
    ExpectInstalled(game_ + L"Tournament\\cup.trn", payload, L"Турнир");
    EXPECT_FALSE(fs::exists(gameFolder_.wstring() + L"Tournament"));
    PressAndExpectEnd(true, L"btKordalia");
    ExpectGameStarted();
}

// The icon as the system draws it, on white: its 32 x 32 pixels.
PixelImage DrawnIcon(HICON icon) {
    constexpr int kSize = 32;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, kSize, kSize};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, kSize, kSize, 0, nullptr, DI_NORMAL);
    GdiFlush();
    PixelImage image{kSize, kSize, {}, false};
    const auto* words = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < kSize * kSize; ++i) image.Pixels.push_back(0xFF000000u | (words[i] & 0xFFFFFF));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

// A picture's pixels laid on white, as an icon is drawn.
PixelImage OnWhite(PixelImage image) {
    for (std::uint32_t& p : image.Pixels) {
        const std::uint32_t a = p >> 24;
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= (((p >> shift & 0xFF) * a + 0xFF * (255 - a) + 127) / 255) << shift;
        p = out;
    }
    return image;
}

// A release made with its own name, version and icon: Windows reads them from
// it as Explorer does (the version functions; the shell takes the icon out and
// the system draws it), and it installs as every release does.
TEST_F(InstallerE2E, AReleaseWithItsOwnNameVersionAndIconInstalls) {
    const TourShape shape{L"Кубок весны «Первоцвет»", false, true, {}};
    const Bytes payload = TournamentFile(shape);
    const std::vector<IconImage> icon =
        trntool::ReadReleaseIcon(ReadBytes(Built(KORDALIA_FIXTURES "/pictures") / L"ico-sizes.ico"));
    std::vector<std::string> warnings;
    const fs::path release = root_ / L"release" / L"Весна-2026.exe";
    WriteBytes(release, trntool::BuildNamedRelease(ReadBytes(stub_), "trnsetup.exe", payload, "spring.trn",
                                                   {"", u"Весна-2026.exe", {3, 1, 4, 1}, icon}, warnings));
    EXPECT_TRUE(warnings.empty());

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(release.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(release.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00040001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030001u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation[0], 0x0419);
    EXPECT_EQ(translation[1], 1251);
    const std::pair<const wchar_t*, std::wstring> strings[] = {
        {L"ProductName", shape.name},        {L"FileDescription", shape.name},  {L"OriginalFilename", L"Весна-2026.exe"},
        {L"FileVersion", L"3.1.4.1"},        {L"ProductVersion", L"3.1.4.1"},  {L"CompanyName", L"Kordalia"},
    };
    for (const auto& [key, value] : strings) {
        wchar_t* text = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), (std::wstring(L"\\StringFileInfo\\041904E3\\") + key).c_str(),
                                   reinterpret_cast<void**>(&text), &length))
            << Utf8(key);
        EXPECT_EQ(std::wstring(text), value) << Utf8(key);
    }

    ASSERT_EQ(ExtractIconExW(release.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr;
    ASSERT_EQ(ExtractIconExW(release.c_str(), 0, &large, nullptr, 1), 1u);
    const PixelImage drawn = DrawnIcon(large);
    DestroyIcon(large);
    const auto image32 = std::find_if(icon.begin(), icon.end(), [](const IconImage& i) { return i.PixelWidth() == 32; });
    ASSERT_NE(image32, icon.end());
    TMemoryStream file(BuildIconFile(std::span(&*image32, 1)));
    TIcon decoded;
    decoded.LoadFromStream(file);
    EXPECT_EQ(drawn.Pixels, OnWhite(decoded.Image()).Pixels) << "the release shows another icon than the one given";

    Start(release);
    ASSERT_EQ(See({kPageStart, kPageError}), kPageStart);
    EXPECT_EQ(TextOf(run_->DialogControl(L"TourName")), shape.name);
    run_->PressDialogButton(L"Button2");
    ASSERT_EQ(Next(), kPageEnded);
    ExpectInstalled(game_ + L"Tournament\\Весна-2026.trn", payload, shape.name);
    PressAndExpectEnd(true, L"Button7");
}

}  // namespace
