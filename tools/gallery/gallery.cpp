// The gallery: every display component in one window, filled from a
// tournament file, for a person to look at and for screenshot checks.
//
//   gallery TOURNAMENT.trn [--screenshot FILE.bmp]
//
// With --screenshot the window is painted, the banners moved on a few steps,
// the window saved as a bitmap file, and the program ends.
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "controls/run_label.h"
#include "controls/title_grid.h"
#include "controls/wallpaper.h"
#include "messages/message.h"
#include "platform/cp1251.h"
#include "platform/win32/application.h"
#include "platform/win32/controls.h"
#include "platform/win32/screenshot.h"
#include "tournament/tournament.h"

namespace kordalia {
namespace {

// Each cell's frame is 2 pixels larger than the wallpaper to leave room for its 1-pixel bevel;
// five cells at a stride of width + 6 end at x = 984, inside the 1000-pixel client width.
constexpr int kWallWidth = 190;
constexpr int kWallHeight = 140;

// hshift and vshift are narrowed to 16 bits when given to the wallpaper.
struct WallSample {
    const char* title;
    tWallStretch mode;
    bool center;
    int hshift;
    int vshift;
};

// A wallpaper with its caption, in a lowered frame.
struct WallCell {
    // Every control name carries the sample's title, so the names differ between cells. The
    // wallpaper sits at (1, 1) inside its frame so that the lowered bevel shows around it, and the
    // caption is placed 4 pixels under the frame.
    WallCell(TWinControl* parent, int left, const WallSample& sample, const TGraphic* picture)
        : frame(parent, std::string("Frame") + sample.title), wall(&frame, std::string("Wall") + sample.title),
          caption(parent, std::string("Caption") + sample.title, sample.title) {
        frame.SetBevelOuter(TBevelCut::bvLowered);
        frame.SetBounds(left, 8, kWallWidth + 2, kWallHeight + 2);
        wall.SetBounds(1, 1, kWallWidth, kWallHeight);
        wall.SetPicture(picture);
        wall.SetStretch(sample.mode);
        wall.SetCenter(sample.center);
        wall.SetHShift(static_cast<std::uint16_t>(sample.hshift));
        wall.SetVShift(static_cast<std::uint16_t>(sample.vshift));
        caption.SetBounds(left, 8 + kWallHeight + 4, kWallWidth + 2, 16);
        caption.Alignment = TAlignment::taCenter;
    }
    TPanel frame;
    TWallPaper wall;
    TLabel caption;
};

// A running banner as the setup window has one: navy, yellow letters, relief.
struct BannerStrip {
    // The label fills inner, which fills the bordered strip. The text is set only when there are
    // lines, so an empty list leaves the label's own text. The label is activated last, after its
    // style and font are set.
    BannerStrip(TWinControl* parent, const std::string& name, int top, TRLabelStyle style, const TStrings& lines)
        : strip(parent, name), inner(&strip, name + "Inner"), label(&inner, name + "Label") {
        strip.SetBounds(8, top, 984, 51);
        strip.SetBorderWidth(3);
        inner.SetBevelOuter(TBevelCut::bvLowered);
        inner.SetAlign(TAlign::alClient);
        label.SetAlign(TAlign::alClient);
        label.SetLabelStyle(style);
        label.SetSteps(20);
        label.SetColor(clNavy);
        label.SetShadowColor(clGray);
        label.SetHighLightColor(clWhite);
        label.Font.SetName("Times New Roman");
        label.Font.SetHeight(32);
        label.Font.SetStyle(fsBold | fsItalic);
        label.Font.SetColor(clYellow);
        label.Font.SetCharset(RUSSIAN_CHARSET);
        // The raised banner passes the tournament's lines, which may be empty.
        if (lines.Count() > 0) label.SetText(lines);
        label.SetActive(true);
    }
    TPanel strip;
    TPanel inner;
    TRunLabel label;
};

// Owns its pictures and controls through unique_ptr members and builds every control in the
// constructor.
class GalleryForm : public TForm {
public:
    // The three pictures are loaded once and kept for the form's lifetime; the controls below
    // receive raw pointers to them.
    explicit GalleryForm(const TTournament& tour)
        : TForm("GalleryForm"),
          wallpaper_(tour.GetPicture(8)),
          banner_(tour.GetPicture(11)),
          front_(tour.GetPicture(10)) {
        SetCaption("Kordalia gallery: " + tour.Name());
        SetClientSize(1000, 700);
        Position = TPosition::poScreenCenter;

        // The staggered-rows sample uses the tournament's shift 2 when it is nonzero, and 50
        // otherwise.
        const WallSample samples[] = {
            {"Natural size", wsNone, false, 0, 0},
            {"Centred", wsNone, true, 0, 0},
            {"Stretched", wsStretch, false, 0, 0},
            {"Wall, rows staggered", wsWall, false, tour.GetShift(2) ? tour.GetShift(2) : 50, 0},
            {"Wall, columns staggered", wsWall, false, 0, 25},
        };
        int left = 8;
        for (const WallSample& s : samples) {
            walls_.push_back(std::make_unique<WallCell>(this, left, s, wallpaper_.get()));
            left += kWallWidth + 6;
        }

        raised_ = std::make_unique<BannerStrip>(this, "Raised", 180, rlRaised, tour.Lines());
        // The lowered banner has fixed text, converted to the code page by the _cp literal.
        TStringList lowered{std::string("Нижний рельеф"_cp)};
        lowered_ = std::make_unique<BannerStrip>(this, "Lowered", 236, rlLowered, lowered);

        bannerFrame_ = std::make_unique<TPanel>(this, "B1Panel");
        bannerFrame_->SetBounds(8, 300, 210, 44);
        bannerFrame_->SetBorderWidth(3);
        bannerInner_ = std::make_unique<TPanel>(bannerFrame_.get(), "Panel3");
        bannerInner_->SetBevelOuter(TBevelCut::bvLowered);
        bannerInner_->SetAlign(TAlign::alClient);
        bannerImage_ = std::make_unique<TImage>(bannerInner_.get(), "iP1");
        bannerImage_->SetAlign(TAlign::alClient);
        bannerImage_->SetStretch(true);
        bannerImage_->SetPicture(banner_.get());

        frontFrame_ = std::make_unique<TPanel>(this, "Panel6", TBorderStyle::bsSingle);
        frontFrame_->SetBevelOuter(TBevelCut::bvNone);
        frontFrame_->SetBounds(8, 352, 102, 102);
        frontImage_ = std::make_unique<TImage>(frontFrame_.get(), "iP2");
        frontImage_->SetAlign(TAlign::alClient);
        frontImage_->SetStretch(true);
        frontImage_->SetPicture(front_.get());

        // The terms text is loaded straight into the rich edit's lines.
        terms_ = std::make_unique<TRichEdit>(this, "RComm", "RComm");
        terms_->SetBounds(230, 300, 380, 390);
        tour.GetTerms(terms_->Lines());

        grid_ = std::make_unique<TTitleGrid>(this, "Grid");
        grid_->SetBounds(620, 300, 372, 390);
        FillGrid(tour);
    }

    // Moves both banners on by some steps, as the timer would.
    void Advance(int ticks) {
        // Each tick steps both labels once, so Advance(12) moves each banner 12 steps.
        for (int i = 0; i < ticks; ++i) {
            raised_->label.Tick();
            lowered_->label.Tick();
        }
    }

private:
    // The rounds with the deal style of each seat; the marked cell is the
    // first round's second seat, and a style must be a digit from 0 to 5.
    void FillGrid(const TTournament& tour) {
        TStringList titles{std::string("Раунд"_cp), std::string("Игрок 1"_cp), std::string("Игрок 2"_cp),
                           std::string("Игрок 3"_cp)};
        grid_->SetColCount(4);
        // One title row plus one row per round, but never fewer than 2 rows, so a tournament
        // without rounds still shows an empty data row.
        grid_->SetRowCount(std::max(2, tour.Count() + 1));
        grid_->SetColTitle(titles);
        grid_->SetAutoNumerate(true);
        // Row 0 holds the titles, so round r goes in row r + 1 and seat s in column s; column 0 is
        // left to the automatic numbering.
        for (int r = 0; r < tour.Count(); ++r)
            for (int seat = 1; seat <= 3; ++seat)
                grid_->SetCells(seat, r + 1, std::to_string(tour.Items(r).GetSeatRecord(seat).Style));
        grid_->MarkCol = 2;
        grid_->MarkRow = 1;
        // Column 0 is not checked; any other text must be exactly one character from '0' to '5',
        // or RaiseMsg is called with a message naming it.
        grid_->OnValidateText = [](TTitleGrid&, int col, int, std::string& text) {
            if (col >= 1 && (text.size() != 1 || text[0] < '0' || text[0] > '5'))
                RaiseMsg({MsgArg::String("'%s' is not a deal style (0 to 5)"), MsgArg::String(text)});
        };
    }

    // Declared first, so destroyed last: the controls that were handed these pictures by pointer
    // are destroyed before the pictures.
    std::unique_ptr<TGraphic> wallpaper_, banner_, front_;
    std::vector<std::unique_ptr<WallCell>> walls_;
    std::unique_ptr<BannerStrip> raised_, lowered_;
    std::unique_ptr<TPanel> bannerFrame_, bannerInner_, frontFrame_;
    std::unique_ptr<TImage> bannerImage_, frontImage_;
    std::unique_ptr<TRichEdit> terms_;
    std::unique_ptr<TTitleGrid> grid_;
};

// The arguments as the system gives them: the tournament and the screenshot
// are paths, which never pass through the code page.
std::vector<FilePath> Arguments() {
    // Reads the wide command line directly, so non-ASCII paths reach FilePath without a code-page
    // conversion.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<FilePath> args;
    // argv[0] is the program itself and is skipped.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // CommandLineToArgvW allocates the array, and it is freed here after the strings have been
    // copied into FilePath.
    LocalFree(argv);
    return args;
}

// Returns 2 when there are no arguments, and 1 when the tournament cannot be read or the
// screenshot cannot be saved.
int Run() {
    const std::vector<FilePath> args = Arguments();
    if (args.empty()) {
        MessageBoxW(nullptr, L"gallery TOURNAMENT.trn [--screenshot FILE.bmp]", L"Kordalia gallery", MB_OK);
        return 2;
    }
    FilePath screenshot;
    // Starts after the tournament path and stops one short of the end, so a trailing --screenshot
    // with no file is ignored; a later --screenshot overrides an earlier one.
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i].Native() == L"--screenshot") screenshot = args[i + 1];

    // StartModules comes before loading, so each return after this point calls EndModules first.
    StartModules();
    TTournament tour;
    if (!tour.LoadFromFile(args[0], true)) {
        MsgBox("Cannot read the tournament " + args[0].TextForMessage(), kMbIconStop);
        EndModules();
        return 1;
    }
    Application().Initialize();
    Application().OnException = [] { ShowExceptOrBeep(); };
    // The form is created from the loaded tournament, shown and repainted, and pending messages
    // are processed, so it is drawn before any capture.
    GalleryForm* form = Application().CreateForm<GalleryForm>(tour);
    form->ShowForm();
    form->Repaint();
    Application().ProcessMessages();
    int result = 0;
    if (!screenshot.Empty()) {
        // The banners are advanced and the messages processed again, so the capture shows them
        // moved.
        form->Advance(12);
        Application().ProcessMessages();
        // Saves what the window shows; a failed save makes the exit status 1.
        result = SaveBitmapFile(CaptureWindow(form->Handle()), screenshot) ? 0 : 1;
        // In screenshot mode the message loop never runs, so the forms are destroyed directly.
        Application().DestroyForms();
    } else {
        Application().Run();
    }
    EndModules();
    return result;
}

}  // namespace
}  // namespace kordalia

// An exception derived from std::exception escaping Run is shown in a message box and turned into
// exit status 1.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        return kordalia::Run();
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), "Kordalia gallery", MB_OK | MB_ICONSTOP);
        return 1;
    }
}
