// The installation, from start-up with the payload to the start of the game:
// which page the dialog shows, what is written where and what is recorded.
// It speaks to the two windows through SetupView and reaches the system (the
// own executable, the temporary folder, the store, the beep, the game)
// through SetupSystem, so that it runs and is tested without windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_path.h"
#include "platform/files.h"
#include "store/settings_store.h"
#include "tournament/tournament.h"

namespace kordalia {

// The dialog's pages by index.
enum ScalePage : int { kPageScale = 0, kPageStart = 1, kPageEnded = 2, kPageError = 3, kPageYN = 4 };

// Where the game's download page is; the not-installed message ends with it.
inline constexpr char kDownloadAddress[] = "http://www.kordalia.example/";

// A step (the payload's extraction, the copy) that runs longer than this
// shows its progress; a quicker one is over before a bar could be read.
inline constexpr std::uint64_t kQuickStepMs = 333;

// The message shown when the game's folder is not known or does not exist.
std::string NotInstalledMessage();

// The image size of an executable file: SizeOfCode + SizeOfInitializedData +
// SizeOfHeaders from its PE header, read through a read-only mapping of the
// whole file; 0 when the file cannot be opened, mapped or read as one.
std::uint32_t OwnImageSize(const FilePath& fileName);

// What the installation does with the two windows. Every routine that shows
// something paints it at once, since long steps follow some of them.
class SetupView {
public:
    virtual ~SetupView() = default;

    // The dialog on the page Index, shown.
    virtual void ShowPage(int index) = 0;
    // The dialog on page Error: Text (cp1251) followed by Path exactly as it is.
    virtual void ShowError(const std::string& text, const FilePath& path = {}) = 0;
    // The text of page Scale.
    virtual void SetScaleText(const std::string& text) = 0;
    // Fills both windows from the tournament (terms, name, pictures, wallpaper,
    // banner), then shows the full-screen setup window.
    virtual void ShowTournament(const TTournament& tournament) = 0;
    // Whether the terms box holds at least one line.
    virtual bool HasTermsLines() const = 0;
    // Whether the terms panel is shown.
    virtual bool TermsShown() const = 0;
    // The terms panel centred in the setup window, which takes input; the dialog hidden.
    virtual void ShowTerms() = 0;
    // The terms panel hidden, the setup window without input; the dialog shown.
    virtual void HideTerms() = 0;
    virtual void HideSetupWindow() = 0;
    // A long step has done Done of its Total bytes: page Scale shows it as a
    // bar under its text, and the windows are painted while the step runs;
    // input to them waits.
    virtual void ShowProgress(std::uint64_t done, std::uint64_t total) = 0;
    // The long step is over: page Scale without its bar; what was pressed
    // while it ran is dropped, not taken as pressed now.
    virtual void HideProgress() = 0;
    // Closes the dialog, which ends the program.
    virtual void CloseDialog() = 0;
    // Ends the program.
    virtual void Terminate() = 0;
};

// What the installation needs of the system.
class SetupSystem {
public:
    virtual ~SetupSystem() = default;

    // The full path of the running installer.
    virtual FilePath OwnExecutable() = 0;
    // The system's temporary folder as the system reports it; empty when it cannot tell.
    virtual FilePath TempFolder() = 0;
    // The game's store: the game folder, the records of installed tournaments.
    virtual SettingsStore& Store() = 0;
    // The system's default beep.
    virtual void Beep() = 0;
    // Starts "kordalia.exe" of the game folder, without arguments; a failure is ignored.
    virtual void StartGame(const FilePath& gameFolder) = 0;
    // A clock that only goes forward, in milliseconds: how long a step has run.
    virtual std::uint64_t Milliseconds() = 0;
};

// The installer's payload copied into a temporary file and checked as a
// tournament, on a thread of its own, so that start-up can begin it before
// it makes the windows. Another installer may hold "temp.trn" at this
// moment: each takes the first name nobody holds, and keeps it to itself
// until start-up ends. Ending it before it is done abandons it.
class PayloadLoading {
public:
    // Starts the loading of the payload of Executable; TempFolder is the
    // system's temporary folder (empty: the executable's own folder).
    static std::unique_ptr<PayloadLoading> Start(FilePath executable, FilePath tempFolder);
    ~PayloadLoading();
    PayloadLoading(const PayloadLoading&) = delete;
    PayloadLoading& operator=(const PayloadLoading&) = delete;

private:
    friend class TSetupFlow;
    struct Shared;
    explicit PayloadLoading(std::unique_ptr<Shared> shared);
    std::unique_ptr<Shared> FShared;
};

class TSetupFlow {
public:
    // Creates the tournament; the view and the system outlive the flow.
    TSetupFlow(SetupView& view, SetupSystem& system);
    ~TSetupFlow();
    TSetupFlow(const TSetupFlow&) = delete;
    TSetupFlow& operator=(const TSetupFlow&) = delete;

    // Start-up: loads the installer's payload (or, without one, the file
    // FallbackName), fills the windows and shows page Start, or page Error
    // when the payload cannot be read. No temporary file outlives it. The
    // payload comes from Loading, started earlier, or from a loading started
    // here.
    void BeginSetup(const FilePath& fallbackName, std::unique_ptr<PayloadLoading> loading = nullptr);
    // "Продолжить" and "Согласен": the terms first, then the game's folder,
    // the question for a tournament installed before, then the copy.
    void ContinueSetup();
    // "Да" on page YN, and the last step of ContinueSetup: writes the
    // tournament into its target file and records the installation.
    void CopyTournament();
    // "Да" on page Ended: starts the game and ends the program.
    void StartGameAndEnd();
    // The setup window is being closed: page Ended after an installation;
    // over the terms panel the terms are refused (the program ends) and the
    // window stays. False when the window is to stay.
    bool SetupWindowClosing();

    TTournament& Tournament() noexcept { return *FTournament; }
    bool Installed() const noexcept { return FInstalled; }
    const FilePath& TargetFile() const noexcept { return FTargetFile; }
    // The game's folder as read from the store value "Kordalia", with a
    // trailing separator; empty before the folder step.
    const FilePath& GameFolder() const noexcept { return FGameFolder; }

private:
    // Waits for the loading, showing its progress.
    void FinishLoading(PayloadLoading& loading);
    // The file to write a tournament not installed before into: the wanted
    // one, or a free name beside it when that holds another tournament.
    FilePath FreeTargetFile(const FilePath& wanted);

    SetupView& FView;
    SetupSystem& FSystem;
    std::unique_ptr<TTournament> FTournament;
    bool FInstalled = false;
    FilePath FTargetFile;
    FilePath FGameFolder;
};

}  // namespace kordalia
