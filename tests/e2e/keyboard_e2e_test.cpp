// The installer worked with the keyboard alone, as a user who never touches
// the mouse works a dialog: real key input (SendInput) goes to the window in
// front, and the tests check where the focus is on every page and on the
// terms panel, what Tab, Shift+Tab, the arrows, Enter, Space and Escape do
// there, and what the installation leaves behind. Keys after mouse presses,
// and keys posted to a hidden button, must leave the installer answering and
// press nothing that cannot be seen. Every step is saved as a screenshot.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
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


constexpr wchar_t kTourName[] = L"Турнир без мыши";
// How long a key may take to move the focus; only reached on a fault.
constexpr DWORD kKeyMs = 3000;

constexpr Key kTab{VK_TAB};
constexpr Key kShiftTab{VK_TAB, true};
constexpr Key kEnter{VK_RETURN};
constexpr Key kSpace{VK_SPACE};
constexpr Key kEscape{VK_ESCAPE};
constexpr Key kRight{VK_RIGHT};
constexpr Key kLeft{VK_LEFT};

// Terms long enough to scroll: numbered lines of plain cp1251 text.
Bytes LongTerms() {
    std::wstring text;
    for (int i = 1; i <= 120; ++i) text += L"Пункт " + std::to_wstring(i) + L" условий турнира.\r\n";
    const std::string bytes = Cp1251FromWide(text);
    return {bytes.begin(), bytes.end()};
}

Bytes TournamentFile(bool terms) {
    TTournament t;
    t.SetName(Cp1251FromWide(kTourName));
    if (terms) t.SetTerms(LongTerms());
    t.AddRound();
    return t.SaveToBytes();
}

// What our writer makes of a payload: the file an installation must leave.
Bytes WrittenAnew(std::span<const std::uint8_t> payload) {
    TTournament t;
    EXPECT_TRUE(t.LoadFromBytes(payload, true));
    return t.SaveToBytes();
}

// What a run starts from.
struct Situation {
    bool payload = true;           // a release without a tournament: page Error at start
    bool terms = false;            // the tournament has terms: the terms panel shows
    bool installedBefore = false;  // a record names an existing file: page YN asks
    bool gameInstalled = true;     // without the game's folder: page Error
    bool folderNotText = false;    // the game's folder value is a number: a message box
};

// What a run leaves behind.
enum class Outcome { NothingWritten, Installed, InstalledAndStarted };

// A state and the control that must hold the focus there (its designer name
// in the window that shows the state; none for a message box).
struct Focus {
    const wchar_t* state;
    const wchar_t* control;
};
constexpr Focus kOnMessageBox{kStateMessageBox, nullptr};
constexpr Focus kOnStart{kPageStart, L"Button2"};
constexpr Focus kOnTerms{kStateTerms, L"Button2"};
constexpr Focus kOnEnded{kPageEnded, L"btKordalia"};
constexpr Focus kOnYN{kPageYN, L"Button5"};
constexpr Focus kOnError{kPageError, L"Button4"};

class KeyboardE2E : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                (L"kordalia-keys-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
        fs::remove_all(root_);
        gameFolder_ = root_ / L"Games" / L"Kordalia";
        fs::create_directories(gameFolder_);
        fs::copy_file(Built(STANDIN_GAME_EXE), gameFolder_ / L"kordalia.exe");
        recorded_ = root_ / L"elsewhere" / L"old cup.trn";
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);

        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots_ = Built(KORDALIA_SCREENSHOTS) / test->test_suite_name() / test->name();
        fs::remove_all(shots_);
        fs::create_directories(shots_);
    }

    void TearDown() override {
        run_.reset();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Sets the game's key and files up for the situation and starts a
    // release of a tournament without pictures; its screenshots go under Prefix.
    InstallerRun& Start(const Situation& situation, const std::wstring& prefix) {
        run_.reset();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        fs::remove_all(gameFolder_ / L"Tournament");
        fs::remove(gameFolder_ / L"started.txt");
        fs::remove(recorded_);
        if (situation.gameInstalled) SetString(L"", L"Kordalia", gameFolder_.wstring() + L"\\");
        if (situation.folderNotText) {
            const DWORD number = 7;
            HKEY key;
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            RegSetValueExW(key, L"Kordalia", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
            RegCloseKey(key);
        }
        if (situation.installedBefore) {
            WriteBytes(recorded_, kOld);
            SetString(L"Tournaments", kTourName, recorded_.wstring());
        }
        payload_ = situation.payload ? TournamentFile(situation.terms) : Bytes();
        const fs::path release = root_ / L"release" / L"cup.exe";
        Bytes image = ReadBytes(Built(TRNSETUP_EXE));
        image.insert(image.end(), payload_.begin(), payload_.end());
        WriteBytes(release, image);
        shotPrefix_ = prefix;
        run_.emplace(release.wstring(), release.parent_path().wstring());
        return *run_;
    }

    // Waits for the state, saves its screenshot.
    void See(const wchar_t* state) {
        run_->WaitForPage(state);
        std::wstring number = std::to_wstring(++shotCount_);
        if (number.size() < 2) number.insert(0, L"0");
        const std::wstring name = number + L"-" + shotPrefix_ + L"-" + state + L".bmp";
        EXPECT_TRUE(run_->SaveStepScreenshot((shots_ / name).wstring()));
    }

    // The control by designer name in the window that shows the state.
    HWND Control(const wchar_t* state, const wchar_t* name) {
        return std::wstring_view(state) == kStateTerms ? run_->SetupControl(name) : run_->DialogControl(name);
    }

    static std::string Describe(HWND window) {
        if (!window) return "nothing";
        return Utf8(DesignerName(window)) + " \"" + Utf8(CaptionOf(window)) + "\"" + (Shown(window) ? "" : " (hidden)");
    }

    // Waits until the control holds the focus (keys reach the installer a
    // moment after they are sent), and says what holds it otherwise.
    ::testing::AssertionResult FocusIsOn(const Focus& where) {
        HWND expected = Control(where.state, where.control);
        HWND focused = nullptr;
        WaitUntil(
            [&] {
                run_->TakeKeyboard();
                return (focused = run_->Focused()) == expected;
            },
            kKeyMs, run_->Process().Handle());
        if (focused == expected && Shown(focused)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the focus is on " << Describe(focused) << ", not on "
                                             << Describe(expected) << "; " << run_->Describe();
    }

    // The installer takes messages again a while after the keys: its key
    // handling has come back from them.
    void ExpectAnswering() {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(Answers(run_->Dialog(), 2000)) << "the installer does not answer; " << run_->Describe();
            Sleep(100);
        }
    }

    fs::path Target() const { return gameFolder_ / L"Tournament" / L"cup.trn"; }

    void ExpectOutcome(Outcome outcome, const Situation& situation) {
        EXPECT_EQ(run_->WaitForExit(), 0u);
        const fs::path target = situation.installedBefore ? recorded_ : Target();
        const fs::path mark = gameFolder_ / L"started.txt";
        if (outcome == Outcome::NothingWritten) {
            EXPECT_FALSE(fs::exists(Target()));
            if (situation.installedBefore) {
                EXPECT_EQ(ReadBytes(recorded_), kOld);
            }
            EXPECT_EQ(ReadString(L"", L"Last Tour"), std::nullopt);
        } else {
            EXPECT_EQ(ReadBytes(target), WrittenAnew(payload_)) << target.string();
            EXPECT_EQ(ReadString(L"", L"Last Tour"), kTourName);
            EXPECT_EQ(ReadString(L"Tournaments", kTourName), target.wstring());
        }
        if (outcome == Outcome::InstalledAndStarted) {
            EXPECT_TRUE(WaitUntil([&] { return fs::exists(mark); }, kDefaultTimeoutMs)) << "the game was not started";
        } else {
            EXPECT_FALSE(fs::exists(mark)) << "the game was started";
        }
    }

    const Bytes kOld{'o', 'l', 'd'};
    fs::path root_, gameFolder_, recorded_, shots_;
    Bytes payload_;
    std::optional<InstallerRun> run_;
    int shotCount_ = 0;
    std::wstring shotPrefix_;
};

TEST_F(KeyboardE2E, EveryPathOfTheInstallationGoesWithKeysAlone) {
    // On each step the installer shows a state with the focus on a control,
    // and the keys are pressed there; the last step's keys end the program.
    struct Step {
        Focus focus;
        std::vector<Key> keys;
    };
    struct Path {
        const wchar_t* name;
        Situation situation;
        std::vector<Step> steps;
        Outcome outcome;
    };
    const Path paths[] = {
        {L"terms-accepted-by-enter",
         {.terms = true},
         {{kOnStart, {kEnter}}, {kOnTerms, {kEnter}}, {kOnEnded, {kEnter}}},
         Outcome::InstalledAndStarted},
        {L"terms-accepted-by-space",
         {.terms = true},
         {{kOnStart, {kSpace}}, {kOnTerms, {kSpace}}, {kOnEnded, {kTab, kSpace}}},
         Outcome::Installed},
        {L"terms-refused-by-escape",
         {.terms = true},
         {{kOnStart, {kEnter}}, {kOnTerms, {kEscape}}},
         Outcome::NothingWritten},
        {L"terms-refused-by-tab-and-enter",
         {.terms = true},
         {{kOnStart, {kEnter}}, {kOnTerms, {kTab, kEnter}}},
         Outcome::NothingWritten},
        {L"no-terms-ended-no-by-shift-tab",
         {},
         {{kOnStart, {kEnter}}, {kOnEnded, {kShiftTab, kEnter}}},
         Outcome::Installed},
        {L"start-left-by-escape", {}, {{kOnStart, {kEscape}}}, Outcome::NothingWritten},
        {L"start-left-by-arrow-and-enter", {}, {{kOnStart, {kRight, kEnter}}}, Outcome::NothingWritten},
        {L"again-yes",
         {.installedBefore = true},
         {{kOnStart, {kEnter}}, {kOnYN, {kEnter}}, {kOnEnded, {kEscape}}},
         Outcome::Installed},
        {L"again-no-by-escape",
         {.installedBefore = true},
         {{kOnStart, {kEnter}}, {kOnYN, {kEscape}}},
         Outcome::NothingWritten},
        {L"again-no-by-arrow",
         {.terms = true, .installedBefore = true},
         {{kOnStart, {kEnter}}, {kOnTerms, {kEnter}}, {kOnYN, {kLeft, kEnter}}},
         Outcome::NothingWritten},
        {L"no-payload-error-by-enter", {.payload = false}, {{kOnError, {kEnter}}}, Outcome::NothingWritten},
        {L"error-by-enter",
         {.gameInstalled = false},
         {{kOnStart, {kEnter}}, {kOnError, {kEnter}}},
         Outcome::NothingWritten},
        {L"message-box-then-start",
         {.folderNotText = true},
         {{kOnStart, {kEnter}}, {kOnMessageBox, {kEnter}}, {kOnStart, {kEscape}}},
         Outcome::NothingWritten},
        {L"error-by-escape",
         {.terms = true, .gameInstalled = false},
         {{kOnStart, {kEnter}}, {kOnTerms, {kEnter}}, {kOnError, {kEscape}}},
         Outcome::NothingWritten},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(Utf8(path.name));
        Start(path.situation, path.name);
        for (const Step& step : path.steps) {
            SCOPED_TRACE(Utf8(step.focus.state));
            See(step.focus.state);
            if (step.focus.control) {
                ASSERT_TRUE(FocusIsOn(step.focus));
            }
            for (const Key& key : step.keys) run_->PressKey(key);
        }
        ExpectOutcome(path.outcome, path.situation);
    }
}

TEST_F(KeyboardE2E, TabAndShiftTabWalkOnlyTheShownControlsOfEveryPage) {
    // The controls in the order of Tab, from the one that has the focus when
    // the state shows; Shift+Tab walks them backwards. The key in Next leads
    // to the following state.
    struct Ring {
        const wchar_t* state;
        std::vector<const wchar_t*> controls;
        Key next;
    };
    struct Run {
        Situation situation;
        std::vector<Ring> rings;
    };
    const Run runs[] = {
        {{.terms = true, .installedBefore = true},
         {{kPageStart, {L"Button2", L"Button3"}, kEnter},
          {kStateTerms, {L"Button2", L"Button3", L"RComm"}, kEnter},
          {kPageYN, {L"Button5", L"Button6"}, kEnter},
          {kPageEnded, {L"btKordalia", L"Button7"}, kEscape}}},
        {{.gameInstalled = false},
         {{kPageStart, {L"Button2", L"Button3"}, kEnter}, {kPageError, {L"Button4"}, kEscape}}},
    };
    for (const Run& run : runs) {
        Start(run.situation, run.situation.gameInstalled ? L"installed" : L"no-game");
        for (const Ring& ring : run.rings) {
            SCOPED_TRACE(Utf8(ring.state));
            See(ring.state);
            const std::size_t n = ring.controls.size();
            ASSERT_TRUE(FocusIsOn({ring.state, ring.controls[0]}));
            for (std::size_t i = 1; i <= n; ++i) {
                run_->PressKey(kTab);
                ASSERT_TRUE(FocusIsOn({ring.state, ring.controls[i % n]})) << "after Tab " << i;
            }
            for (std::size_t i = 1; i <= n; ++i) {
                run_->PressKey(kShiftTab);
                ASSERT_TRUE(FocusIsOn({ring.state, ring.controls[(n - i % n) % n]})) << "after Shift+Tab " << i;
            }
            run_->PressKey(ring.next);
        }
        EXPECT_EQ(run_->WaitForExit(), 0u);
    }
}

TEST_F(KeyboardE2E, TheTermsScrollWithTheArrowAndPageKeys) {
    Start({.terms = true}, L"terms");
    See(kPageStart);
    run_->PressKey(kEnter);
    See(kStateTerms);
    HWND terms = run_->SetupControl(L"RComm");
    run_->PressKey(kShiftTab);
    ASSERT_TRUE(FocusIsOn({kStateTerms, L"RComm"}));

    const auto firstLine = [&] {
        DWORD_PTR line = 0;
        SendMessageTimeoutW(terms, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &line);
        return static_cast<int>(line);
    };
    ASSERT_EQ(firstLine(), 0);
    // Where the first line shown moves with each key: to a line, or past the
    // line where it stood (a page), or to the end, from where Down moves no further.
    enum class Moves { ToLine, Forward, ToEnd };
    struct Case {
        const char* key;
        WORD code;
        Moves moves;
        int line;
    };
    const Case cases[] = {
        {"Down", VK_DOWN, Moves::ToLine, 1},
        {"Down", VK_DOWN, Moves::ToLine, 2},
        {"Up", VK_UP, Moves::ToLine, 1},
        {"Page Down", VK_NEXT, Moves::Forward, 0},
        {"Home", VK_HOME, Moves::ToLine, 0},
        {"Up at the top", VK_UP, Moves::ToLine, 0},
        {"End", VK_END, Moves::ToEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = firstLine();
        run_->PressKey({c.code});
        if (c.moves == Moves::ToLine) {
            EXPECT_TRUE(WaitUntil([&] { return firstLine() == c.line; }, kKeyMs)) << "first line " << firstLine();
        } else {
            EXPECT_TRUE(WaitUntil([&] { return firstLine() > before + 5; }, kKeyMs)) << "first line " << firstLine();
        }
        if (c.moves == Moves::ToEnd) {
            const int end = firstLine();
            EXPECT_GT(end, 60);
            run_->PressKey({VK_DOWN});
            ExpectAnswering();
            EXPECT_EQ(firstLine(), end);
        }
    }
    // The keys scrolled and moved nothing else; Enter in the box accepts the
    // terms, as the default button of a dialog does.
    EXPECT_TRUE(FocusIsOn({kStateTerms, L"RComm"}));
    EXPECT_EQ(run_->State(), kStateTerms);
    run_->PressKey(kEnter);
    See(kPageEnded);
    ASSERT_TRUE(FocusIsOn(kOnEnded));
    run_->PressKey(kEscape);
    ExpectOutcome(Outcome::Installed, {.terms = true});
}

TEST_F(KeyboardE2E, KeysAfterAMousePressLeaveTheInstallerAnsweringAndPressNoHiddenButton) {
    // "Продолжить" pressed with the mouse leads to the state, where letters
    // and keys posted to the hidden buttons of page Start change nothing;
    // then Space presses the button that has the focus there.
    struct Case {
        const wchar_t* name;
        Situation situation;
        Focus focus;
        const wchar_t* afterSpace;  // the state Space leads to; null: the program ends
        Outcome outcome;
    };
    const Case cases[] = {
        {L"ended", {}, kOnEnded, nullptr, Outcome::InstalledAndStarted},
        {L"terms", {.terms = true}, kOnTerms, kPageEnded, Outcome::Installed},
        {L"again", {.installedBefore = true}, kOnYN, kPageEnded, Outcome::Installed},
        {L"error", {.gameInstalled = false}, kOnError, nullptr, Outcome::NothingWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        Start(c.situation, c.name);
        See(kPageStart);
        HWND hidden[] = {run_->DialogControl(L"Button2"), run_->DialogControl(L"Button3")};
        run_->PressDialogButton(L"Button2");
        See(c.focus.state);
        ASSERT_TRUE(FocusIsOn(c.focus));

        for (WORD letter : {WORD{'A'}, WORD{'Z'}, WORD{'5'}}) run_->PressKey({letter});
        PostKey(run_->Focused(), 'D', L'д');
        for (HWND button : hidden) {
            ASSERT_FALSE(Shown(button));
            PostKey(button, VK_SPACE, L' ');
            PostKey(button, VK_RETURN, L'\r');
            PostKey(button, VK_ESCAPE, L'\x1b');
        }
        ExpectAnswering();
        EXPECT_EQ(run_->State(), c.focus.state);
        EXPECT_TRUE(FocusIsOn(c.focus));

        run_->PressKey(kSpace);
        if (c.afterSpace) {
            See(c.afterSpace);
            run_->PressKey(kEscape);
        }
        ExpectOutcome(c.outcome, c.situation);
    }
}

}  // namespace
