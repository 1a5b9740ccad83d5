/*
 * Adapts the window layer to the installation flow and builds the full-screen setup window.
 * InstallerView carries out each SetupView request on the dialog (TScaleForm) and on this form,
 * and InstallerSystem maps SetupSystem onto the application, GetTempPathW, CipherReg, MessageBeep,
 * StartGame and GetTickCount64. The constructor builds every control, then wires the dialog's
 * three buttons and the form's create, destroy and close events to TSetupFlow. The flow itself is
 * made in FormCreate and dropped in FormDestroy, so every handler that reaches FFlow depends on
 * FormCreate having run. PlaceTerms fits the terms panel into the part of the work area above the
 * banner, at the current scale.
 */
#include "app/setup_form.h"

#include <windows.h>

#include <algorithm>

#include "app/buttons.h"
#include "controls/drawing.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/win32/application.h"
#include "platform/win32/wide.h"
#include "store/cipher_reg.h"

namespace kordalia {

TSetupForm* SetupForm = nullptr;

namespace {

constexpr int kDesignClientWidth = 688;
constexpr int kDesignClientHeight = 453;
// The terms panel's size at the design resolution; PlaceTerms scales it by M/D and caps it by the
// room on screen.
constexpr int kTermsWidth = 617;
constexpr int kTermsHeight = 373;

// A picture of the tournament, or none when the slot is empty or its data
// cannot be decoded (the installation does not need it).
std::unique_ptr<TGraphic> PictureOrNone(const TTournament& tournament, int slot) {
    // Only EInvalidGraphic is turned into "no picture"; any other exception from GetPicture
    // propagates to the caller.
    try {
        return tournament.GetPicture(slot);
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
}

// The two windows as the installation sees them.
class InstallerView : public SetupView {
public:
    InstallerView(TScaleForm& dialog, TSetupForm& setup) : FDialog(dialog), FSetup(setup) {}

    void ShowPage(int index) override {
        // The page index is set before the form is shown, so the first paint already shows the new
        // page.
        FDialog.NB->SetPageIndex(index);
        FDialog.ShowForm();
        FocusShownPage();
        FDialog.Repaint();
        // What the page uncovers of the setup window too (the terms panel it
        // replaces), before a long step can hold the message loop.
        Application().ProcessPaintMessages();
    }

    // The text and the path meet here, in UTF-16: the path keeps every character.
    void ShowError(const std::string& text, const FilePath& path) override {
        FDialog.NB->SetPageIndex(kPageError);
        // No separator is inserted: the cp1251 text is widened and the native path is appended
        // right after it, so the text must end with its own blank or colon.
        FDialog.ErrorText->SetWideCaption(WideFromCp1251(text) + path.Native());
        FDialog.ShowForm();
        FocusShownPage();
        FDialog.Repaint();
    }

    void SetScaleText(const std::string& text) override { FDialog.ScaleText->SetCaption(text); }

    void ShowTournament(const TTournament& tournament) override {
        // The terms go into RComm, the same box whose line count HasTermsLines reports.
        tournament.GetTerms(FSetup.RComm->Lines());
        FDialog.TourName->SetCaption(tournament.Name());
        // Without a usable wallpaper the wall keeps its design-time picture and placement.
        if (const auto wallpaper = PictureOrNone(tournament, 8)) {
            // In this order: centring resets stretching, and the two shifts share one stored value.
            FSetup.Wall->SetPicture(wallpaper.get());
            FSetup.Wall->SetStretch(static_cast<tWallStretch>(tournament.GetStretch()));
            FSetup.Wall->SetCenter(tournament.GetCenter());
            // Shift 1 is applied horizontally and shift 0 vertically, each cut to 16 bits.
            FSetup.Wall->SetHShift(static_cast<std::uint16_t>(tournament.GetShift(1)));
            FSetup.Wall->SetVShift(static_cast<std::uint16_t>(tournament.GetShift(0)));
        }
        // A missing picture hides its whole panel rather than leaving an empty frame.
        if (const auto banner = PictureOrNone(tournament, 11)) FDialog.iP1->SetPicture(banner.get());
        else FDialog.B1Panel->Hide();
        if (const auto front = PictureOrNone(tournament, 10)) FDialog.iP2->SetPicture(front.get());
        else FDialog.B2Panel->Hide();
        // With no banner lines, one fixed caption replaces the constructor's placeholder lines.
        if (tournament.Lines().Count() > 0) {
            FSetup.RunLabel1->SetText(tournament.Lines());
        } else {
            FSetup.RunLabel1->Text().Clear();
            FSetup.RunLabel1->Text().Add(std::string("Установка турнирного выпуска"_cp));
        }
        FSetup.ShowForm();
        FSetup.Repaint();
    }

    bool HasTermsLines() const override { return FSetup.RComm->Lines().Count() >= 1; }
    bool TermsShown() const override { return FSetup.CommP->Visible(); }

    void ShowTerms() override {
        FSetup.PlaceTerms();
        // Enabling lets the panel's buttons take clicks; HideTerms disables the window again,
        // leaving it a backdrop.
        FSetup.SetEnabled(true);
        FSetup.CommP->Show();
        // The setup window takes the keyboard before the dialog goes, so
        // that the system does not hand it to another program.
        FSetup.FocusIn(*FSetup.CommP);
        FDialog.HideForm();
    }

    void HideTerms() override {
        FSetup.SetEnabled(false);
        FSetup.CommP->Hide();
        FDialog.ShowForm();
        FocusShownPage();
    }

    void HideSetupWindow() override { FSetup.HideForm(); }

    void ShowProgress(std::uint64_t done, std::uint64_t total) override {
        FDialog.ScaleBar->SetProgress(done, total);
        FDialog.ScaleBar->Show();
        // Only paint messages are handled here, so clicks and keys wait; HideProgress then
        // discards them.
        Application().ProcessPaintMessages();
    }

    void HideProgress() override {
        FDialog.ScaleBar->Hide();
        // Reset to 0 of 0, so that the next step's bar does not start at this step's last
        // position.
        FDialog.ScaleBar->SetProgress(0, 0);
        Application().DiscardInput();
    }
    void CloseDialog() override { FDialog.Close(); }
    void Terminate() override { Application().Terminate(); }

private:
    // The keyboard goes to the default button of the dialog's page.
    void FocusShownPage() { FDialog.FocusIn(FDialog.NB->Page(FDialog.NB->PageIndex())); }

    TScaleForm& FDialog;
    TSetupForm& FSetup;
};

class InstallerSystem : public SetupSystem {
public:
    FilePath OwnExecutable() override { return Application().ExeName(); }
    FilePath TempFolder() override { return GetTempFolder(); }
    SettingsStore& Store() override { return CipherReg(); }
    void Beep() override { MessageBeep(0); }
    void StartGame(const FilePath& gameFolder) override { kordalia::StartGame(gameFolder); }
    // GetTickCount64 is monotonic, so the differences used for the quick-step limit are never
    // negative.
    std::uint64_t Milliseconds() override { return GetTickCount64(); }
};

}  // namespace

FilePath GetTempFolder() {
    wchar_t buffer[1024] = {};
    // A result of 0 means failure, and a result above the buffer means the size it lacked; in both
    // cases the path is empty.
    const DWORD length = GetTempPathW(1023, buffer);
    return length > 0 && length < 1024 ? FilePath(std::wstring(buffer, length)) : FilePath();
}

void StartGame(const FilePath& gameFolder) {
    // GameFolder ends with a separator, so plain concatenation gives the program's full path.
    const FilePath program = gameFolder + "kordalia.exe";
    // The program named exactly, and quoted on its command line, so that a
    // folder with blanks ("C:\Program Files\...") starts the game and not a
    // program named after the folder's first word.
    std::wstring commandLine = L"\"" + program.Native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // The command line is a non-const copy because CreateProcessW may write into it; the handles
    // are closed at once, since the installer never waits for the game.
    if (CreateProcessW(program.CStr(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

TSetupForm::TSetupForm(TScaleForm& dialog)
    : TForm("SetupForm", TBorderStyle::bsNone),
      FDialog(dialog),
      FView(std::make_unique<InstallerView>(dialog, *this)),
      FSystem(std::make_unique<InstallerSystem>()) {
    SetCaption("SetupForm");
    // The design bounds and client size only matter until the maximised state takes effect; the
    // window starts disabled until the terms are shown.
    SetBounds(235, 141, Width(), Height());
    SetClientSize(kDesignClientWidth, kDesignClientHeight);
    WindowState = TWindowState::wsMaximized;
    SetEnabled(false);

    Wall = std::make_unique<TWallPaper>(this, "Wall");
    Wall->SetAlign(TAlign::alClient);

    RunString = std::make_unique<TPanel>(this, "RunString");
    RunString->SetAlign(TAlign::alBottom);
    RunString->SetHeight(51);
    RunString->SetBorderWidth(3);
    RunString->Font.SetColor(clRed);
    Panel5 = std::make_unique<TPanel>(RunString.get(), "Panel5");
    Panel5->SetAlign(TAlign::alClient);
    Panel5->SetBevelOuter(TBevelCut::bvLowered);
    RunLabel1 = std::make_unique<TRunLabel>(Panel5.get(), "RunLabel1");
    RunLabel1->SetAlign(TAlign::alClient);
    RunLabel1->SetLabelStyle(rlRaised);
    RunLabel1->SetSteps(20);
    RunLabel1->SetColor(clNavy);
    RunLabel1->SetShadowColor(clGray);
    RunLabel1->SetHighLightColor(clWhite);
    RunLabel1->Font.SetName("Times New Roman");
    RunLabel1->Font.SetHeight(32);
    RunLabel1->Font.SetStyle(fsBold | fsItalic);
    RunLabel1->Font.SetColor(clYellow);
    RunLabel1->Font.SetCharset(RUSSIAN_CHARSET);
    // Placeholder lines that ShowTournament replaces.
    RunLabel1->SetText(TStringList{std::string("Running_label"), std::string("Label_Running")});
    RunLabel1->SetActive(true);

    CommP = std::make_unique<TPanel>(this, "CommP");
    // Initial bounds only; PlaceTerms recomputes size and position every time the panel is shown.
    CommP->SetBounds(16, 8, kTermsWidth, kTermsHeight);
    CommP->SetBorderWidth(6);
    CommP->Hide();
    CommP1 = std::make_unique<TPanel>(CommP.get(), "CommP1");
    CommP1->SetAlign(TAlign::alClient);
    CommP1->SetBevelOuter(TBevelCut::bvLowered);
    CommP1->SetBorderWidth(6);
    Label1 = std::make_unique<TLabel>(CommP1.get(), "Label1", std::string("Условия проведения турнира"_cp));
    Label1->SetAlign(TAlign::alTop);
    Label1->SetHeight(20);
    Label1->Alignment = TAlignment::taCenter;
    Label1->Font.SetName("MS Sans Serif");
    Label1->Font.SetHeight(16);
    Label1->Font.SetStyle(fsBold);
    Label1->Font.SetColor(clWindowText);
    RComm = std::make_unique<TRichEdit>(CommP1.get(), "RComm", "RComm");
    RComm->SetBounds(7, 31, 587, 274);
    Button2 = MakeButton(CommP1.get(), "Button2", "Согласен"_cp, 344, 311, [this] { Button2Click(); });
    Button3 = MakeButton(CommP1.get(), "Button3", "Не согласен"_cp, 472, 311, [this] { Button3Click(); });
    // Enter agrees and Escape refuses the terms.
    Button2->Default = true;
    Button3->Cancel = true;

    ScaleToScreen(WindowPixelsPerInch(Handle()));
    OnPixelsPerInchChanged = [this](int ppi) {
        ScaleToScreen(ppi);
        // The panel's size depends on the scale, so a visible panel is placed again; a hidden one
        // is placed when ShowTerms runs.
        if (CommP->Visible()) PlaceTerms();
    };

    // These forward to FFlow, which FormCreate creates.
    FDialog.OnContinue = [this] { FFlow->ContinueSetup(); };
    FDialog.OnInstallAgain = [this] { FFlow->CopyTournament(); };
    FDialog.OnStartGame = [this] { FFlow->StartGameAndEnd(); };
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::FormCreate() { FFlow = std::make_unique<TSetupFlow>(*FView, *FSystem); }

void TSetupForm::FormDestroy() {
    if (Visible()) ShowWindow(Handle(), SW_MINIMIZE);
    FFlow.reset();
}

void TSetupForm::FormClose(TCloseAction& action) {
    // caNone keeps the window open when the flow refuses the close.
    if (!FFlow->SetupWindowClosing()) action = TCloseAction::caNone;
}

void TSetupForm::Button2Click() { FFlow->ContinueSetup(); }

// Refusing the terms closes the dialog, which ends the program.
void TSetupForm::Button3Click() { FDialog.Close(); }

void TSetupForm::ScaleToScreen(int ppi) { ScaleTo({ppi, kDesignPixelsPerInch}); }

void TSetupForm::PlaceTerms() {
    // The work area in the window's coordinates, down to the banner.
    const TRect work = ScreenWorkArea();
    // The work area's screen corners are turned into client coordinates, then clamped to the
    // client area and to the banner's top edge while the banner is visible.
    POINT topLeft{work.Left, work.Top}, bottomRight{work.Right, work.Bottom};
    ScreenToClient(Handle(), &topLeft);
    ScreenToClient(Handle(), &bottomRight);
    const TRect room{std::max<int>(topLeft.x, 0), std::max<int>(topLeft.y, 0),
                     std::min<int>(bottomRight.x, ClientWidth()),
                     std::min<int>(bottomRight.y, RunString->Visible() ? RunString->Top() : ClientHeight())};

    // The terms box gives up (or takes back) what the panel loses against its
    // scaled size; the buttons keep their places at the bottom right.
    const TScale scale = Scale();
    // MulDiv rounds to the nearest value: at scale 3/2 the width is 617·3/2 = 925.5, which rounds
    // to 926. In a room 800 wide, the width becomes 800.
    const int width = std::min(MulDiv(kTermsWidth, scale.M, scale.D), room.Width());
    const int height = std::min(MulDiv(kTermsHeight, scale.M, scale.D), room.Height());
    // The change is measured against the panel's current size, not the design size, so repeated
    // calls stay consistent. For example, going from 926 to 800 gives dw = −126: RComm narrows by
    // 126 and both buttons move 126 to the left.
    const int dw = width - CommP->Width(), dh = height - CommP->Height();
    CommP->SetBounds(CommP->Left(), CommP->Top(), width, height);
    RComm->SetBounds(RComm->Left(), RComm->Top(), RComm->Width() + dw, RComm->Height() + dh);
    for (TButton* button : {Button2.get(), Button3.get()})
        button->SetBounds(button->Left() + dw, button->Top() + dh, button->Width(), button->Height());

    // The panel is centred on the whole form first; MoveInside then pulls it into the room when
    // centring left it under the banner or outside the work area.
    CenterControl(*CommP, *this);
    const TRect placed = MoveInside(CommP->BoundsRect(), room);
    CommP->SetBounds(placed.Left, placed.Top, placed.Width(), placed.Height());
}

void TSetupForm::BeginSetup(const FilePath& fallbackName, std::unique_ptr<PayloadLoading> loading) {
    FFlow->BeginSetup(fallbackName, std::move(loading));
}

}  // namespace kordalia
