// The dialog: a small borderless box in the middle of the screen whose
// notebook shows, one page at a time, the progress text, the start page with
// the tournament's name and pictures, the finished page, the error page and
// the question whether to install an installed tournament again. Being
// created first, it is the application's main window: closing it ends the
// program.
#pragma once

#include <functional>
#include <memory>

#include "app/setup_flow.h"
#include "platform/win32/controls.h"

namespace kordalia {

class TScaleForm : public TForm {
public:
    TScaleForm();
    ~TScaleForm() override;

    // What the installation does behind the dialog's buttons; set by the setup window.
    std::function<void()> OnContinue, OnInstallAgain, OnStartGame;

    // "Продолжить" on page Start: the installation goes on.
    void Button2Click();
    // "Выход" (pages Start and Error) and "Нет" (pages Ended and YN): the program ends.
    void Button1Click();
    // "Да" on page YN: the tournament is installed again.
    void Button5Click();
    // "Да" on page Ended: the game starts and the program ends.
    void btKordaliaClick();

    // Scales the dialog to the pixels per inch, or less where it would not
    // fit the screen's work area otherwise.
    void ScaleToScreen(int ppi);

    // Fills pages Ended and YN, in the dialog's present scale. They show
    // only once the installation goes on, so the program entry fills them
    // after start-up, and page Start is on the screen the sooner.
    void MakeLaterPages();

    // The frame and the notebook.
    std::unique_ptr<TPanel> Panel1, Panel2;
    std::unique_ptr<TNotebook> NB;
    // Page Scale; the bar shows only while a long step runs.
    std::unique_ptr<TLabel> ScaleText;
    std::unique_ptr<TProgressBar> ScaleBar;
    // Page Start.
    std::unique_ptr<TButton> Button2, Button3;
    std::unique_ptr<TPanel> B1Panel, Panel3;
    std::unique_ptr<TImage> iP1;
    std::unique_ptr<TPanel> Panel4, Panel5;
    std::unique_ptr<TLabel> Label2, TourName;
    std::unique_ptr<TPanel> B2Panel, Panel11, Panel6;
    std::unique_ptr<TImage> iP2;
    // Page Ended (made by MakeLaterPages).
    std::unique_ptr<TLabel> Label4, Label5;
    std::unique_ptr<TButton> btKordalia, Button7;
    // Page Error.
    std::unique_ptr<TLabel> ErrorText;
    std::unique_ptr<TButton> Button4;
    // Page YN (made by MakeLaterPages).
    std::unique_ptr<TLabel> Label1;
    std::unique_ptr<TButton> Button5, Button6;
};

// The dialog; created by the program entry, owned by the application.
extern TScaleForm* ScaleForm;

}  // namespace kordalia
