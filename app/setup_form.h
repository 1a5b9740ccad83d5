// The setup window: it fills the screen behind the dialog with the
// tournament's wallpaper and a running banner, holds the hidden panel with the
// tournament's terms, and runs the installation: start-up with the payload
// (BeginSetup), the user's way through it (ContinueSetup, CopyTournament) and
// the start of the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/run_label.h"
#include "controls/wallpaper.h"
#include "platform/win32/controls.h"
#include "tournament/tournament.h"

namespace kordalia {

// Where the game's download page is; the not-installed message ends with it.
inline constexpr char kDownloadAddress[] = "http://www.kordalia.example/";

// The message shown when the game's folder is not known or does not exist.
std::string NotInstalledMessage();

// The image size of an executable file: SizeOfCode + SizeOfInitializedData +
// SizeOfHeaders from its PE header; 0 when the file cannot be read as one.
std::uint32_t OwnImageSize(const std::string& fileName);

// The system's temporary folder, as the system reports it (with its trailing
// separator).
std::string GetTempFolder();

// The game's folder as read from the store value "Kordalia"; ends with a separator.
extern std::string GameFolder;

class TSetupForm : public TForm {
public:
    TSetupForm();
    ~TSetupForm() override;

    // Start-up: loads the installer's payload (or, without one, the file
    // FallbackName), fills both windows from it and shows page Start, or page
    // Error when the payload cannot be read.
    void BeginSetup(const std::string& fallbackName);
    // "Продолжить" and "Согласен": the terms first, then the game's folder,
    // the question for a tournament installed before, then the copy.
    void ContinueSetup();
    // Writes the tournament into its target file and records the installation.
    void CopyTournament();

    // Shows the dialog on a page, painted at once.
    void ShowPage(int index);
    // Shows the dialog's page Error with Text, painted at once.
    void ShowError(const std::string& text);

    // Window events and the terms panel's buttons.
    void FormCreate();
    void FormDestroy();
    void FormClose(TCloseAction& action);
    void Button2Click();
    void Button3Click();

    std::unique_ptr<TWallPaper> Wall;
    std::unique_ptr<TPanel> RunString, Panel5;
    std::unique_ptr<TRunLabel> RunLabel1;
    std::unique_ptr<TPanel> CommP, CommP1;
    std::unique_ptr<TLabel> Label1;
    std::unique_ptr<TRichEdit> RComm;
    std::unique_ptr<TButton> Button2, Button3;

    TTournament* Tournament() const noexcept { return FTournament.get(); }
    bool Installed() const noexcept { return FInstalled; }
    const std::string& TargetFile() const noexcept { return FTargetFile; }

private:
    void FillFromTournament();

    std::unique_ptr<TTournament> FTournament;  // from FormCreate to FormDestroy
    bool FInstalled = false;
    std::string FTargetFile;
};

// The setup window; created by the program entry, owned by the application.
extern TSetupForm* SetupForm;

// Starts the game's executable in the game folder, without arguments; a
// failure is ignored.
void StartGame(const std::string& gameFolder);

}  // namespace kordalia
