// The setup window: it fills the screen behind the dialog with the
// tournament's wallpaper and a running banner, and holds the hidden panel with
// the tournament's terms. It owns the installation (TSetupFlow), shows it in
// itself and in the dialog, and forwards both windows' buttons to it.
#pragma once

#include <memory>
#include <string>

#include "app/scale_form.h"
#include "app/setup_flow.h"
#include "controls/run_label.h"
#include "controls/wallpaper.h"
#include "platform/file_path.h"
#include "platform/win32/controls.h"

namespace kordalia {

// The system's temporary folder, as the system reports it (with its trailing
// separator); empty when the system cannot tell.
FilePath GetTempFolder();

// Starts the game's executable in the game folder, without arguments; a
// failure is ignored.
void StartGame(const FilePath& gameFolder);

class TSetupForm : public TForm {
public:
    // Dialog is the installer's other window, whose buttons this one serves.
    explicit TSetupForm(TScaleForm& dialog);
    ~TSetupForm() override;

    // Start-up: loads the installer's payload (or, without one, the file
    // FallbackName), fills both windows and shows page Start or page Error;
    // the payload comes from Loading when the caller started it.
    void BeginSetup(const FilePath& fallbackName, std::unique_ptr<PayloadLoading> loading = nullptr);

    // Window events and the terms panel's buttons.
    void FormCreate();
    void FormDestroy();
    void FormClose(TCloseAction& action);
    void Button2Click();
    void Button3Click();

    // Scales the window and its controls to the pixels per inch.
    void ScaleToScreen(int ppi);
    // Puts the terms panel in the middle of the window, shrunk where the
    // screen's work area above the banner has no room for its scaled size.
    void PlaceTerms();

    std::unique_ptr<TWallPaper> Wall;
    std::unique_ptr<TPanel> RunString, Panel5;
    std::unique_ptr<TRunLabel> RunLabel1;
    std::unique_ptr<TPanel> CommP, CommP1;
    std::unique_ptr<TLabel> Label1;
    std::unique_ptr<TRichEdit> RComm;
    std::unique_ptr<TButton> Button2, Button3;

    // The installation; exists from FormCreate to FormDestroy.
    TSetupFlow& Flow() const noexcept { return *FFlow; }

private:
    TScaleForm& FDialog;
    std::unique_ptr<SetupView> FView;      // both windows as the flow sees them
    std::unique_ptr<SetupSystem> FSystem;  // the running installer, its folders, the registry store
    std::unique_ptr<TSetupFlow> FFlow;     // owns the tournament
};

// The setup window; created by the program entry, owned by the application.
extern TSetupForm* SetupForm;

}  // namespace kordalia
