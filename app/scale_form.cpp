/*
 * Builds the dialog in code: two framed panels around a notebook whose pages Scale, Start, Ended,
 * Error and YN are added in that order and later found by index. The constructor fills Scale,
 * Start and Error. Ended and YN stay empty until MakeLaterPages fills them and scales the new
 * controls itself, since the dialog has already been scaled by then. Scaling follows the window's
 * pixels per inch, held to the screen's work area, and runs again on each change. Every button
 * either calls a hook set from outside or closes the dialog.
 */
#include "app/scale_form.h"

#include "app/buttons.h"
#include "platform/cp1251.h"

namespace kordalia {

// Null until the program entry creates the dialog and again after it ends, which is why the
// message-box owner there tests it.
TScaleForm* ScaleForm = nullptr;

namespace {

// The client size at design scale; ScaleToScreen always starts from these, not from the current
// size.
constexpr int kClientWidth = 500;
constexpr int kClientHeight = 195;

// A centred label of fixed size with bold letters.
std::unique_ptr<TLabel> MakeLabel(TWinControl* parent, const char* name, std::string_view caption, int height,
                                  TColor color) {
    auto label = std::make_unique<TLabel>(parent, name, std::string(caption));
    label->Alignment = TAlignment::taCenter;
    label->Font.SetHeight(height);
    label->Font.SetStyle(fsBold);
    label->Font.SetColor(color);
    return label;
}

// A frame without bevels that takes its parent's colour.
std::unique_ptr<TPanel> MakePlainPanel(TWinControl* parent, const char* name) {
    auto panel = std::make_unique<TPanel>(parent, name);
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetParentColor(true);
    return panel;
}

}  // namespace

TScaleForm::TScaleForm() : TForm("ScaleForm", TBorderStyle::bsNone) {
    SetCaption(std::string("Установка турнирного выпуска"_cp));
    SetBounds(327, 229, Width(), Height());
    SetClientSize(kClientWidth, kClientHeight);
    Position = TPosition::poScreenCenter;

    // Panel1 gives a 5-pixel border, Panel2 inside it a lowered bevel and 4 more pixels, and the
    // notebook fills the rest.
    Panel1 = std::make_unique<TPanel>(this, "Panel1");
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetBorderWidth(5);
    Panel2 = std::make_unique<TPanel>(Panel1.get(), "Panel2");
    Panel2->SetAlign(TAlign::alClient);
    Panel2->SetBevelOuter(TBevelCut::bvLowered);
    Panel2->SetBorderWidth(4);
    NB = std::make_unique<TNotebook>(Panel2.get(), "NB");
    NB->SetAlign(TAlign::alClient);

    TPage& scale = NB->AddPage("Scale");
    ScaleText = MakeLabel(&scale, "ScaleText", "Ждите. Идет загрузка..."_cp, 16, clBlack);
    ScaleText->SetBounds(4, 56, 469, 24);
    ScaleBar = std::make_unique<TProgressBar>(&scale, "ScaleBar");
    ScaleBar->SetBounds(40, 96, 398, 18);
    ScaleBar->Hide();

    TPage& start = NB->AddPage("Start");
    Button2 = MakeButton(&start, "Button2", "Продолжить"_cp, 224, 123, [this] { Button2Click(); });
    Button3 = MakeButton(&start, "Button3", "Выход"_cp, 352, 123, [this] { Button1Click(); });
    // Enter continues and Esc exits.
    Button2->Default = true;
    Button3->Cancel = true;
    // A 210 × 44 framed picture to the left of the two buttons, which start at 224.
    B1Panel = std::make_unique<TPanel>(&start, "B1Panel");
    B1Panel->SetBounds(6, 122, 210, 44);
    B1Panel->SetBorderWidth(3);
    Panel3 = std::make_unique<TPanel>(B1Panel.get(), "Panel3");
    Panel3->SetAlign(TAlign::alClient);
    Panel3->SetBevelOuter(TBevelCut::bvLowered);
    iP1 = std::make_unique<TImage>(Panel3.get(), "iP1");
    iP1->SetAlign(TAlign::alClient);
    iP1->SetStretch(true);
    // Panel4 takes the top 113 pixels, above the buttons at 123; B2Panel holds the second picture
    // at its right, 129 wide, and Panel5 fills the rest with the two title lines.
    Panel4 = MakePlainPanel(&start, "Panel4");
    Panel4->SetAlign(TAlign::alTop);
    Panel4->SetHeight(113);
    Panel5 = MakePlainPanel(Panel4.get(), "Panel5");
    Panel5->SetAlign(TAlign::alClient);
    Label2 = MakeLabel(Panel5.get(), "Label2", "Установка турнирного выпуска"_cp, 16, clBlack);
    Label2->SetAlign(TAlign::alTop);
    Label2->SetHeight(29);
    TourName = MakeLabel(Panel5.get(), "TourName", "от"_cp, 24, clBlue);
    TourName->WordWrap = true;
    // Top 29 puts it below Label2, which is 29 high, so alTop keeps it second.
    TourName->SetTop(29);
    TourName->SetAlign(TAlign::alTop);
    TourName->SetHeight(72);
    B2Panel = MakePlainPanel(Panel4.get(), "B2Panel");
    B2Panel->SetAlign(TAlign::alRight);
    B2Panel->SetWidth(129);
    Panel11 = std::make_unique<TPanel>(B2Panel.get(), "Panel11");
    Panel11->SetBounds(18, 0, 110, 110);
    Panel11->SetBevelOuter(TBevelCut::bvLowered);
    Panel11->SetBorderWidth(3);
    Panel6 = std::make_unique<TPanel>(Panel11.get(), "Panel6", TBorderStyle::bsSingle);
    Panel6->SetAlign(TAlign::alClient);
    Panel6->SetBevelOuter(TBevelCut::bvNone);
    iP2 = std::make_unique<TImage>(Panel6.get(), "iP2");
    iP2->SetAlign(TAlign::alClient);
    iP2->SetStretch(true);

    // Left empty here; MakeLaterPages fills it, as it does YN.
    NB->AddPage("Ended");

    TPage& error = NB->AddPage("Error");
    ErrorText = MakeLabel(&error, "ErrorText", "Ошибка"_cp, 13, clRed);
    ErrorText->SetBounds(4, 20, 469, 77);
    ErrorText->WordWrap = true;
    Button4 = MakeButton(&error, "Button4", "Выход"_cp, 352, 123, [this] { Button1Click(); });
    // This is the page's only button, so both Enter and Esc close.
    Button4->Default = true;
    Button4->Cancel = true;

    NB->AddPage("YN");

    // The dialog stays on page Error until the setup flow shows another page.
    NB->SetPageIndex(kPageError);

    // Scaled now for the window's present pixels per inch and again whenever that changes.
    ScaleToScreen(WindowPixelsPerInch(Handle()));
    OnPixelsPerInchChanged = [this](int ppi) { ScaleToScreen(ppi); };
}

TScaleForm::~TScaleForm() = default;

void TScaleForm::ScaleToScreen(int ppi) {
    const TRect work = ScreenWorkArea();
    ScaleTo(FitScale(kClientWidth, kClientHeight, ppi, work.Width(), work.Height()));
}

void TScaleForm::MakeLaterPages() {
    // Label4 is made first, so once it exists both pages are made and a second call returns at
    // once.
    if (Label4) return;
    TPage& ended = NB->Page(kPageEnded);
    Label4 = MakeLabel(&ended, "Label4", "Турнирный выпуск успешно установлен."_cp, 16, clBlack);
    Label4->SetBounds(0, 16, 477, 29);
    Label5 = MakeLabel(&ended, "Label5", "Вы хотите сейчас начать его играть?"_cp, 16, clBlack);
    Label5->SetBounds(-4, 40, 477, 29);
    Label5->BringToFront();  // it overlaps the first line's label and is drawn over it
    btKordalia = MakeButton(&ended, "btKordalia", "Да"_cp, 228, 123, [this] { btKordaliaClick(); });
    Button7 = MakeButton(&ended, "Button7", "Нет"_cp, 352, 123, [this] { Button1Click(); });
    btKordalia->Default = true;
    Button7->Cancel = true;

    TPage& yn = NB->Page(kPageYN);
    Label1 = MakeLabel(&yn, "Label1",
                       "Этот турнир уже был установлен на Вашем компьютере. Установить еще раз?"_cp, 16, clBlack);
    Label1->SetBounds(4, 48, 469, 57);
    Label1->WordWrap = true;
    Button5 = MakeButton(&yn, "Button5", "Да"_cp, 228, 123, [this] { Button5Click(); });
    Button6 = MakeButton(&yn, "Button6", "Нет"_cp, 352, 123, [this] { Button1Click(); });
    Button5->Default = true;
    Button6->Cancel = true;

    // The new controls are placed at design size, so an already scaled dialog has them scaled by
    // its ratio: with M 144 and D 96 a 120-pixel button grows to 180.
    const TScale scale = Scale();
    if (scale.M == scale.D) return;
    for (TControl* made : {static_cast<TControl*>(Label4.get()), static_cast<TControl*>(Label5.get()),
                           static_cast<TControl*>(btKordalia.get()), static_cast<TControl*>(Button7.get()),
                           static_cast<TControl*>(Label1.get()), static_cast<TControl*>(Button5.get()),
                           static_cast<TControl*>(Button6.get())})
        made->ScaleBy(scale.M, scale.D);
}

// Each hook handler does nothing while its hook is empty, and all three are empty until they are
// set.
void TScaleForm::Button2Click() {
    if (OnContinue) OnContinue();
}

void TScaleForm::Button1Click() { Close(); }

void TScaleForm::Button5Click() {
    if (OnInstallAgain) OnInstallAgain();
}

void TScaleForm::btKordaliaClick() {
    if (OnStartGame) OnStartGame();
}

}  // namespace kordalia
