// The display components and the window controls in real windows under the
// system's window manager: each is painted, and its pixels are read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <set>

#include "controls/drawing.h"
#include "controls/run_label.h"
#include "controls/wallpaper.h"
#include "messages/prop_registry.h"
#include "platform/cp1251.h"
#include "platform/win32/application.h"
#include "platform/win32/controls.h"
#include "platform/win32/timer.h"
#include "platform/win32/wide.h"
#include "tests/controls/window_capture.h"

using namespace kordalia;
using kordalia::test::PumpMessages;
using kordalia::test::WindowCapture;

namespace {

// A picture made in memory: every pixel's colour tells where in the picture it lies.
class GradientPicture : public TGraphic {
public:
    // Pixels are stored row by row, each fully opaque. Red is x × 6, green is y × 12 and blue is
    // 0x40, so each channel stays within a byte for x up to 42 and y up to 21, limits every size
    // used here respects. For example, (10, 2) gives red 60, green 24 and blue 64.
    GradientPicture(int w, int h) {
        FImage.Width = w;
        FImage.Height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) FImage.Pixels.push_back(0xFF000000u | Colour(x, y));
    }
    // 0x00RRGGBB of the picture's pixel (x, y).
    static std::uint32_t Colour(int x, int y) { return static_cast<std::uint32_t>((x * 6) << 16 | (y * 12) << 8 | 0x40); }
    // COLORREF holds red in its low byte, the reverse of 0x00RRGGBB, so the channels are split and
    // rebuilt with RGB for comparing against captured pixels.
    static COLORREF Ref(int x, int y) {
        const std::uint32_t c = Colour(x, y);
        return RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
    }
    // The picture exists only in memory, so loading from a stream does nothing.
    void LoadFromStream(TStream&) override {}
    const char* ClassName() const noexcept override { return "TGradient"; }
    // Clone copies the pixel data along with the sizes, so a control that keeps its own copy draws
    // the same picture.
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<GradientPicture>(*this); }
};

class ColourPicture : public GradientPicture {
public:
    // The base constructor's gradient is replaced by argb, given row by row, which must hold w × h
    // values. HasAlpha is set as soon as one pixel is not fully opaque, which the transparency
    // test relies on.
    ColourPicture(int w, int h, std::vector<std::uint32_t> argb) : GradientPicture(w, h) {
        FImage.Pixels = std::move(argb);
        FImage.HasAlpha = std::any_of(FImage.Pixels.begin(), FImage.Pixels.end(), [](std::uint32_t p) { return p >> 24 != 255; });
    }
};

struct TestForm : TForm {
    // The form is borderless and white, so any pixel no control paints is known to be white.
    TestForm() : TForm("TestForm", TBorderStyle::bsNone) {
        SetColor(clWhite);
        SetBounds(20, 20, 400, 300);
    }
};

class Painting : public ::testing::Test {
protected:
    void SetUp() override { Application().Initialize(); }
    void ShowAndPaint() {
        form.ShowForm();
        // Topmost keeps other windows from covering the captured area, and pumping messages after
        // the repaint completes the paint before the capture.
        SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        form.Repaint();
        PumpMessages();
    }
    TestForm form;
};

// Every pixel of the control against the tile that should cover it.
void ExpectTiles(const WindowCapture& shot, const TRect& area, const std::vector<TPoint>& origins, int pw, int ph) {
    // Each pixel is matched to the first tile in origins that covers it and compared with the
    // picture pixel at its offset in that tile. Every mismatch is counted but only the first five
    // are reported; a pixel no tile covers ends the function through ASSERT.
    int wrong = 0;
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) {
            const auto tile = std::find_if(origins.begin(), origins.end(), [&](const TPoint& o) {
                return x >= o.X && x < o.X + pw && y >= o.Y && y < o.Y + ph;
            });
            ASSERT_NE(tile, origins.end()) << "no tile covers " << x << "," << y;
            const COLORREF want = GradientPicture::Ref(x - tile->X, y - tile->Y);
            if (shot.Pixel(area.Left + x, area.Top + y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.Pixel(area.Left + x, area.Top + y)
                              << " not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Painting, WallpaperTilesStaggeredByRowsAndByColumns) {
    // Control 100 x 50, picture 40 x 20: rows staggered by half a tile, and
    // columns by a quarter (5 pixels).
    struct Case {
        const char* name;
        // HShift and VShift are 16-bit percentages. The expected layouts equal the layout tests'
        // for 50 % rows and 25 % columns.
        std::uint16_t hshift, vshift;
        std::vector<TPoint> tiles;
    };
    const Case cases[] = {
        {"wallpaper-hshift50", 50, 0,
         {{0, 0}, {40, 0}, {80, 0}, {-20, 20}, {20, 20}, {60, 20}, {0, 40}, {40, 40}, {80, 40}}},
        {"wallpaper-vshift25", 0, 25,
         {{0, 0}, {0, 20}, {0, 40}, {40, -15}, {40, 5}, {40, 25}, {40, 45}, {80, -10}, {80, 10}, {80, 30}}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh wallpaper, destroyed at the end of its iteration.
        TWallPaper wall(&form, "Wall");
        wall.SetBounds(10, 10, 100, 50);
        GradientPicture picture(40, 20);
        wall.SetPicture(&picture);
        wall.SetStretch(wsWall);
        wall.SetHShift(c.hshift);
        wall.SetVShift(c.vshift);
        ShowAndPaint();
        const WindowCapture shot(form.Handle());
        shot.Save(c.name);
        SCOPED_TRACE(c.name);
        ExpectTiles(shot, Bounds(10, 10, 100, 50), c.tiles, 40, 20);
        // x 110 is the first column right of the control, which spans columns 10 to 109.
        EXPECT_EQ(shot.Pixel(110, 30), RGB(255, 255, 255));  // nothing outside the control
    }
}

TEST_F(Painting, SmallTilesCoverTheWallAsTheLayoutSays) {
    // Thousands of tiles: the wallpaper copies whole lines of tiles at once,
    // and every pixel must still be the one its tile puts there.
    TWallPaper wall(&form, "Wall");
    wall.SetBounds(7, 9, 301, 203);
    GradientPicture picture(5, 3);
    wall.SetPicture(&picture);
    wall.SetStretch(wsWall);
    struct Case {
        int hshift, vshift;
    };
    // 250 % draws the same wall as 50 %, since WallTiles reduces whole tiles.
    for (const Case c : {Case{30, 0}, Case{0, 45}, Case{0, 0}, Case{250, 0}}) {
        wall.SetHShift(static_cast<std::uint16_t>(c.hshift));
        wall.SetVShift(static_cast<std::uint16_t>(c.vshift));
        ShowAndPaint();
        const WindowCapture shot(form.Handle());
        // The two properties become the single signed shift the layout takes: positive for a row
        // stagger, negative for a column stagger.
        const int shift = c.hshift > 0 ? c.hshift : -c.vshift;
        int wrong = 0;
        // ForEachWallLine calls back once per line of tiles, with the line's position across it
        // (at) and the start of its first tile along it (first).
        ForEachWallLine(shift, 5, 3, 301, 203, [&](int first, int at) {
            for (int along = 0; along < (shift > 0 ? 301 : 203); ++along)
                for (int i = 0; i < (shift > 0 ? 3 : 5) && at + i < (shift > 0 ? 203 : 301); ++i) {
                    const int x = shift > 0 ? along : at + i, y = shift > 0 ? at + i : along;
                    // Along a line, tiles repeat every 5 or 3 pixels from first, so (along -
                    // first) modulo the tile size gives the pixel inside the tile.
                    const int px = shift > 0 ? (along - first) % 5 : i, py = shift > 0 ? i : (along - first) % 3;
                    wrong += shot.Pixel(7 + x, 9 + y) != GradientPicture::Ref(px, py);
                }
        });
        EXPECT_EQ(wrong, 0) << c.hshift << "/" << c.vshift;
        // Only the 30 % case is saved as an image.
        if (c.hshift == 30) shot.Save("wallpaper-small-tiles");
    }
}

TEST_F(Painting, WallpaperCentresALargePictureAndTruncatesTowardZero) {
    TWallPaper wall(&form, "Wall");
    wall.SetBounds(10, 10, 100, 50);
    GradientPicture picture(41, 10);  // 141 would not fit the colour scale; the rule is the same
    wall.SetBounds(10, 10, 20, 50);   // 21 pixels too wide: 10 cut on the left, 11 on the right
    wall.SetPicture(&picture);
    wall.SetCenter(true);
    ShowAndPaint();
    WindowCapture shot(form.Handle());
    // (20 - 41) / 2 = -10 by truncation and (50 - 10) / 2 = 20. The control sits at 10, 10, so
    // form pixel (10, 30) is control (0, 20), picture (10, 0); form (29, 39) is control (19, 29),
    // picture (29, 9).
    EXPECT_EQ(wall.DestRect(), Bounds(-10, 20, 41, 10));
    EXPECT_EQ(shot.Pixel(10, 30), GradientPicture::Ref(10, 0));
    EXPECT_EQ(shot.Pixel(29, 39), GradientPicture::Ref(29, 9));
    EXPECT_EQ(shot.Pixel(15, 25), RGB(255, 255, 255));  // the form's background above the picture
}

TEST_F(Painting, WallpaperStretchesOverTheWholeControl) {
    TWallPaper wall(&form, "Wall");
    wall.SetBounds(10, 10, 100, 50);
    // The pixels run row by row: red and green on top, blue and yellow below. Each becomes a 50 ×
    // 25 quarter, and the sample points lie well inside each quarter, away from the borders
    // between them.
    ColourPicture picture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
    wall.SetPicture(&picture);
    wall.SetStretch(wsStretch);
    ShowAndPaint();
    WindowCapture shot(form.Handle());
    shot.Save("wallpaper-stretch");
    EXPECT_EQ(shot.Pixel(10 + 10, 10 + 5), RGB(255, 0, 0));
    EXPECT_EQ(shot.Pixel(10 + 90, 10 + 5), RGB(0, 255, 0));
    EXPECT_EQ(shot.Pixel(10 + 10, 10 + 45), RGB(0, 0, 255));
    EXPECT_EQ(shot.Pixel(10 + 90, 10 + 45), RGB(255, 255, 0));
}

TEST_F(Painting, TransparentPixelsShowTheParent) {
    TWallPaper wall(&form, "Wall");
    wall.SetBounds(0, 0, 2, 1);
    // The first pixel has alpha 0 and the second is opaque blue. With no stretch mode set, the
    // picture is drawn at natural size at the control's top left.
    ColourPicture picture(2, 1, {0x00000000, 0xFF0000FF});
    wall.SetPicture(&picture);
    ShowAndPaint();
    WindowCapture shot(form.Handle());
    EXPECT_EQ(shot.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(shot.Pixel(1, 0), RGB(0, 0, 255));
}

TEST_F(Painting, WallpaperLayoutProperties) {
    TWallPaper wall(&form, "Wall");
    struct Step {
        // Each step applies one setter, then lists all four properties as they must read
        // afterwards.
        void (*apply)(TWallPaper&);
        bool center;
        tWallStretch mode;
        int hshift, vshift;
    };
    // HShift and VShift exclude each other: setting one to a nonzero value clears the other.
    // Setting HShift to 0 while it already reads 0 changes nothing, so VShift keeps 30; the last
    // step sets 0 while HShift is 20, which leaves both at 0.
    const Step steps[] = {
        {[](TWallPaper& w) { w.SetCenter(true); }, true, wsNone, 0, 0},
        {[](TWallPaper& w) { w.SetStretch(wsWall); }, false, wsWall, 0, 0},  // wall mode turns centring off
        {[](TWallPaper& w) { w.SetCenter(true); }, true, wsNone, 0, 0},      // centring ends wall mode
        {[](TWallPaper& w) { w.SetStretch(wsStretch); }, true, wsStretch, 0, 0},
        {[](TWallPaper& w) { w.SetVShift(30); }, true, wsStretch, 0, 30},
        {[](TWallPaper& w) { w.SetHShift(0); }, true, wsStretch, 0, 30},  // HShift read 0 already
        {[](TWallPaper& w) { w.SetHShift(20); }, true, wsStretch, 20, 0},
        {[](TWallPaper& w) { w.SetVShift(30); }, true, wsStretch, 0, 30},
        {[](TWallPaper& w) { w.SetHShift(20); }, true, wsStretch, 20, 0},
        {[](TWallPaper& w) { w.SetHShift(0); }, true, wsStretch, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.apply(wall);
        EXPECT_EQ(wall.Center(), s.center) << "step " << i;
        EXPECT_EQ(wall.Stretch(), s.mode) << "step " << i;
        EXPECT_EQ(wall.HShift(), s.hshift) << "step " << i;
        EXPECT_EQ(wall.VShift(), s.vshift) << "step " << i;
        ++i;
    }
    // wsStretch also sets the TImage base's own stretch flag, which DestRect follows.
    EXPECT_TRUE(wall.TImage::Stretch());  // stretching wins in the destination rectangle
    EXPECT_EQ(wall.DestRect(), Bounds(0, 0, wall.Width(), wall.Height()));
}

// The running label

struct Banner {
    // A navy label fills a bevel-less panel, with a white highlight, a grey shadow and a yellow
    // face, so background, relief and face colours can be told apart in captures.
    explicit Banner(TWinControl* parent) : panel(parent, "Panel5"), label(&panel, "RunLabel1") {
        panel.SetBounds(0, 0, 300, 43);
        panel.SetBevelOuter(TBevelCut::bvNone);
        label.SetBounds(0, 0, 300, 43);
        label.SetColor(clNavy);
        label.SetShadowColor(clGray);
        label.SetHighLightColor(clWhite);
        label.Font.SetName("Times New Roman");
        label.Font.SetHeight(32);
        label.Font.SetStyle(fsBold | fsItalic);
        label.Font.SetColor(clYellow);
        label.Font.SetCharset(RUSSIAN_CHARSET);
        label.SetInterval(3600 * 1000);  // ticks come from the test, not the clock
    }
    // Columns of the label that hold anything but the background.
    static std::pair<int, int> InkColumns(const WindowCapture& shot) {
        // Columns are scanned left to right. In each column the first pixel that is not navy marks
        // the column as inked, and the scan moves to the next column. Both ends stay -1 when the
        // capture is all navy.
        int first = -1, last = -1;
        for (int x = 0; x < shot.Width(); ++x)
            for (int y = 0; y < shot.Height(); ++y)
                if (shot.Pixel(x, y) != RGB(0, 0, 0x80)) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
    TPanel panel;
    TRunLabel label;
};

TEST_F(Painting, RunningLabelMovesByStepsPerTick) {
    Banner banner(&form);
    banner.label.SetSteps(20);
    banner.label.Text().SetText(std::string("Кубок"_cp));
    ShowAndPaint();
    // The label is activated after the first paint. Each Tick advances one step, and the capture
    // taken after it shows the new position.
    banner.label.SetActive(true);
    std::vector<int> lefts;
    for (int tick = 1; tick <= 4; ++tick) {
        banner.label.Tick();
        lefts.push_back(Banner::InkColumns(WindowCapture(banner.panel.Handle())).first);
    }
    WindowCapture(banner.panel.Handle()).Save("runlabel-moving");
    // The text's left edge stands at Width - ticks x Steps (plus the glyph's own bearing).
    for (int i = 0; i < 4; ++i) {
        // After tick n the text stands at 300 - 20n: 280, 260, 240, 220. Up to 4 pixels are
        // allowed for a glyph's bearing, but neighbouring positions must differ by exactly 20.
        EXPECT_GE(lefts[i], 300 - 20 * (i + 1)) << i;
        EXPECT_LE(lefts[i], 300 - 20 * (i + 1) + 4) << i;
        if (i > 0) {
            EXPECT_EQ(lefts[i - 1] - lefts[i], 20);
        }
    }
}

// The nearest of the banner's colours: navy, white, grey and yellow.
COLORREF Nearest(COLORREF c) {
    // Distance is the squared RGB difference. The palette entry with the smallest distance wins,
    // and min_element keeps the first entry on a tie.
    const COLORREF palette[] = {RGB(0, 0, 0x80), RGB(255, 255, 255), RGB(128, 128, 128), RGB(255, 255, 0)};
    auto distance = [c](COLORREF p) {
        auto d = [](int a, int b) { return (a - b) * (a - b); };
        return d(GetRValue(c), GetRValue(p)) + d(GetGValue(c), GetGValue(p)) + d(GetBValue(c), GetBValue(p));
    };
    return *std::min_element(std::begin(palette), std::end(palette),
                             [&](COLORREF a, COLORREF b) { return distance(a) < distance(b); });
}

TEST_F(Painting, RaisedAndLoweredReliefColours) {
    for (TRLabelStyle style : {rlRaised, rlLowered}) {
        Banner banner(&form);
        // Two ticks of 100 place the text at X = 300 - 200 = 100.
        banner.label.SetSteps(100);
        banner.label.SetLabelStyle(style);
        banner.label.Font.SetStyle(fsBold);  // upright stems: the copies' edges lie in clean columns
        banner.label.Text().SetText(std::string("НН"_cp));
        ShowAndPaint();
        banner.label.SetActive(true);
        banner.label.Tick();
        banner.label.Tick();  // the text stands at X = 100
        const WindowCapture shot(banner.panel.Handle());
        shot.Save(style == rlRaised ? "runlabel-raised" : "runlabel-lowered");
        const auto [first, last] = Banner::InkColumns(shot);
        ASSERT_GE(first, 100 - 4);  // a glyph may overhang its start a little
        // Across the middle of the stems: the pixels before the face (yellow)
        // from the left, and after it from the right.
        const int y = banner.label.TextTop() + banner.label.TextHeight() / 2;
        const COLORREF navy = RGB(0, 0, 0x80), yellow = RGB(255, 255, 0);
        std::set<COLORREF> leftEdge, rightEdge, all;
        // Starting at the first inked column and moving right until a pixel nearest yellow, this
        // collects the colours in front of the face; the next loop does the same from the right.
        for (int x = first; x <= last && Nearest(shot.Pixel(x, y)) != yellow; ++x) leftEdge.insert(Nearest(shot.Pixel(x, y)));
        for (int x = last; x >= first && Nearest(shot.Pixel(x, y)) != yellow; --x) rightEdge.insert(Nearest(shot.Pixel(x, y)));
        for (int yy = 0; yy < shot.Height(); ++yy)
            for (int x = first; x <= last; ++x) all.insert(shot.Pixel(x, yy));
        // Navy is dropped, leaving only the relief colours found before the face.
        leftEdge.erase(navy);
        rightEdge.erase(navy);
        // Raised puts the highlight on the top-left copy and lowered puts the shadow there,
        // matching the copy order ReliefFor gives.
        const COLORREF front = style == rlRaised ? RGB(255, 255, 255) : RGB(128, 128, 128);
        const COLORREF back = style == rlRaised ? RGB(128, 128, 128) : RGB(255, 255, 255);
        // The first copy lies up and left, the second down and right, the face
        // between. Smoothed glyph edges blend colours, so each pixel counts as
        // the nearest of the four.
        EXPECT_TRUE(leftEdge.count(front) && !leftEdge.count(back)) << int(style);
        EXPECT_TRUE(rightEdge.count(back) && !rightEdge.count(front)) << int(style);
        // all holds raw pixels, so the exact face colour must appear somewhere.
        EXPECT_TRUE(all.count(RGB(255, 255, 0))) << "no face colour";
        // Each iteration's banner is stopped before it is destroyed.
        banner.label.SetActive(false);
    }
}

TEST_F(Painting, PassEndsAndTheNextLineEnters) {
    Banner banner(&form);
    // Steps of 50 and a one-letter first line make the first pass short.
    banner.label.SetSteps(50);
    banner.label.Text().SetText(std::string("I\nШирокая строка"_cp));
    ShowAndPaint();
    banner.label.SetActive(true);
    int ticks = 0;
    while (banner.label.LineIndex() == 0 && ticks < 100) {
        banner.label.Tick();
        ++ticks;
    }
    // The narrow line has gone after Width + text width pixels.
    EXPECT_EQ(ticks, (300 + banner.label.TextWidth() + 49) / 50 - 0 * ticks) << banner.label.TextWidth();
    EXPECT_EQ(banner.label.StepCount(), 0);
    // StepCount 0 puts the text at X = 300, wholly outside the label, so the panel shows only
    // navy.
    EXPECT_EQ(Banner::InkColumns(WindowCapture(banner.panel.Handle())).first, -1);  // only background
    banner.label.Tick();
    EXPECT_EQ(banner.label.CurrentLine(), std::string("Широкая строка"_cp));
    // One tick of 50 places the wide line at X = 250. It runs past the right edge, so its ink
    // stops at the last column, 299.
    const auto [first, last] = Banner::InkColumns(WindowCapture(banner.panel.Handle()));
    EXPECT_GE(first, 250);
    EXPECT_EQ(last, 299);  // the wide line is cut at the right edge
    EXPECT_TRUE(banner.label.Active());
}

TEST_F(Painting, WithoutCycleTheLabelStopsAfterOnePass) {
    Banner banner(&form);
    // With steps of 400, the first tick puts the text at X = -100 and the second at -500, by which
    // point the pass has ended.
    banner.label.SetSteps(400);
    banner.label.SetCycle(false);
    ShowAndPaint();
    banner.label.SetActive(true);
    banner.label.Tick();
    banner.label.Tick();
    // Without cycling, the end of a pass deactivates the label; the index still moves on and the
    // step count is reset.
    EXPECT_FALSE(banner.label.Active());
    EXPECT_EQ(banner.label.LineIndex(), 1);
    EXPECT_EQ(banner.label.StepCount(), 0);
    banner.label.Tick();  // a stopped label ignores ticks
    EXPECT_EQ(banner.label.StepCount(), 0);
}

TEST_F(Painting, StartStopAndActive) {
    Banner banner(&form);
    ShowAndPaint();
    // Start takes the step count to begin from and runs the label.
    banner.label.Start(7);
    EXPECT_EQ(banner.label.StepCount(), 7);
    banner.label.SetActive(true);  // already running: nothing changes
    EXPECT_EQ(banner.label.StepCount(), 7);
    banner.label.Tick();
    // Stop returns the step count reached and leaves it in place.
    EXPECT_EQ(banner.label.Stop(), 8);
    EXPECT_EQ(banner.label.StepCount(), 8);
    banner.label.SetActive(true);  // restarts from the right edge
    EXPECT_EQ(banner.label.StepCount(), 0);

    // Writing the lines resets the index but not the step count.
    banner.label.Tick();
    TStringList lines{"one", "two"};
    banner.label.Text().Put(1, "x");
    // SetText replaces the lines, including the one just written through Text(), and resets the
    // index to 0.
    banner.label.SetText(lines);
    EXPECT_EQ(banner.label.LineIndex(), 0);
    EXPECT_EQ(banner.label.StepCount(), 1);
}

TEST_F(Painting, TheTimerDrivesTheLabelThroughTheMessageLoop) {
    Banner banner(&form);
    ShowAndPaint();
    // A real 10 ms timer drives the label. Each wait returns on new input or after 10 ms, and the
    // pump dispatches the timer messages; 200 rounds allow about two seconds.
    banner.label.SetInterval(10);
    banner.label.SetActive(true);
    for (int i = 0; i < 200 && banner.label.StepCount() < 3; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
    EXPECT_GE(banner.label.StepCount(), 3);
}

TEST_F(Painting, ANewLabelShowsOnlyItsBackground) {
    TRunLabel label(&form, "RunLabel");
    label.SetBounds(0, 0, 105, 20);
    ShowAndPaint();
    // A new label's defaults are this line, inactive, and a 200 ms interval.
    EXPECT_EQ(label.CurrentLine(), "Running_label");
    EXPECT_FALSE(label.Active());
    EXPECT_EQ(label.Interval(), 200);
    const WindowCapture shot(form.Handle());
    // Until started, the label shows no text, only the system's button face colour.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 105; ++x) ASSERT_EQ(shot.Pixel(x, y), face) << x << "," << y;
}

// The window controls

std::wstring WindowText(HWND hwnd) {
    // The buffer is zeroed and holds 512 characters; WM_GETTEXT copies at most that many,
    // including the terminator, so longer text is cut.
    wchar_t buffer[512] = {};
    SendMessageW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

TEST_F(Painting, ControlsAreWindowsWithTheirTexts) {
    TPanel panel(&form, "Panel1");
    TLabel label(&panel, "Label2", std::string("Установка турнирного выпуска"_cp));
    TButton button(&panel, "Button2", std::string("Продолжить"_cp));
    ShowAndPaint();
    // Window texts are wide strings, so the CP1251 captions are converted before comparing.
    EXPECT_EQ(WindowText(label.Handle()), WideFromCp1251(std::string("Установка турнирного выпуска"_cp)));
    EXPECT_EQ(WindowText(button.Handle()), WideFromCp1251(std::string("Продолжить"_cp)));
    EXPECT_EQ(WindowText(panel.Handle()), L"");
    // The button's window is a child of the panel's window, not the form's.
    EXPECT_EQ(GetParent(button.Handle()), panel.Handle());
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    // BM_CLICK goes through the window's own message handling, which calls OnClick once.
    SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    label.SetCaption(std::string("Ошибка"_cp));
    EXPECT_EQ(WindowText(label.Handle()), WideFromCp1251(std::string("Ошибка"_cp)));
}

TEST_F(Painting, AButtonDrawsWithTheFontSetOnIt) {
    TButton button(&form, "Button2", std::string("Продолжить"_cp));
    button.Font.SetHeight(13);
    button.Font.SetStyle(fsBold);
    ShowAndPaint();
    // WM_GETFONT returns the font the button window was given.
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(button.Handle(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // A negative LOGFONT height gives the character height without internal leading, so a font
    // height of 13 appears as -13.
    EXPECT_EQ(lf.lfHeight, -13);
}

TEST_F(Painting, TabMovesBetweenButtonsAndSpacePresses) {
    TButton first(&form, "Button2", std::string("Да"_cp));
    TButton second(&form, "Button3", std::string("Нет"_cp));
    second.SetLeft(100);
    int pressed = 0;
    second.OnClick = [&] { ++pressed; };
    ShowAndPaint();
    // The form must be in the foreground to hold keyboard focus.
    SetForegroundWindow(form.Handle());
    first.SetFocus();
    // The key is posted rather than sent, so ProcessMessages handles it as it would a typed key.
    PostMessageW(first.Handle(), WM_KEYDOWN, VK_TAB, 0);
    Application().ProcessMessages();
    EXPECT_TRUE(second.Focused());
    PostMessageW(second.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    // 0xC0000001 sets the previous-state and transition bits with a repeat count of 1, as a real
    // key release has. Space down, then up, presses the button once.
    PostMessageW(second.Handle(), WM_KEYUP, VK_SPACE, 0xC0000001);
    Application().ProcessMessages();
    EXPECT_EQ(pressed, 1);
}

TEST_F(Painting, KeysMoveTheFocusAndPressOnlyButtonsThatAreShownAndEnabled) {
    // Two pages: One with a default, a cancel and a disabled button, Two
    // with a default and a cancel button. Each key goes where the system
    // would send it, to the window with the focus, or to the window named.
    TNotebook notebook(&form, "NB");
    notebook.SetBounds(0, 0, 400, 300);
    TPage& one = notebook.AddPage("One");
    TPage& two = notebook.AddPage("Two");
    std::string pressed;
    const auto button = [&](TPage& page, const char* name, int left) {
        // Each button's caption is its name, and a click appends that name to pressed, so the
        // string records which buttons were pressed, in order.
        auto b = std::make_unique<TButton>(&page, name, name);
        b->SetLeft(left);
        b->OnClick = [&pressed, name] { pressed += name; };
        return b;
    };
    const auto a = button(one, "A", 0), b = button(one, "B", 100), c = button(one, "C", 200);
    const auto d = button(two, "D", 0), e = button(two, "E", 100);
    a->Default = d->Default = true;
    b->Cancel = e->Cancel = true;
    c->SetEnabled(false);
    notebook.SetPageIndex(0);
    ShowAndPaint();
    // The focus starts on A, the first button of page One.
    form.FocusIn(one);

    // Names the window holding the focus: the form, a control found by its handle, or "nothing".
    const auto nameOf = [&](HWND w) -> std::string {
        if (w == form.Handle()) return "form";
        const TWinControl* control = TWinControl::FromHandle(w);
        return control ? control->Name() : "nothing";
    };
    struct Step {
        const char* what;
        WPARAM key;
        bool shift;
        bool held;              // the key was down already: an auto-repeat
        const TWinControl* to;  // null: the window with the focus
        const char* focus;      // where the focus is afterwards
        const char* pressed;    // the buttons pressed by the key
    };
    // Tab and Shift+Tab cycle the enabled buttons A and B, skipping C, and arrow keys also move
    // between them. Enter presses the focused button, not the default A, while Escape presses the
    // cancel button B wherever the focus is. An auto-repeat presses nothing. A key posted to a
    // disabled button, or to one on a hidden page, presses nothing and leaves the focus where it
    // is.
    const Step steps[] = {
        {"Tab skips the disabled button", VK_TAB, false, false, nullptr, "B", ""},
        {"Tab comes round", VK_TAB, false, false, nullptr, "A", ""},
        {"Shift+Tab goes back", VK_TAB, true, false, nullptr, "B", ""},
        {"Left", VK_LEFT, false, false, nullptr, "A", ""},
        {"Down", VK_DOWN, false, false, nullptr, "B", ""},
        {"Enter presses the focused button", VK_RETURN, false, false, nullptr, "B", "B"},
        {"Up", VK_UP, false, false, nullptr, "A", ""},
        {"Escape presses the cancel button", VK_ESCAPE, false, false, nullptr, "A", "B"},
        {"a held Enter presses once", VK_RETURN, false, true, nullptr, "A", ""},
        {"a held Escape presses once", VK_ESCAPE, false, true, nullptr, "A", ""},
        {"a letter", 'X', false, false, nullptr, "A", ""},
        {"Enter for the disabled button", VK_RETURN, false, false, c.get(), "A", ""},
        {"Enter for a button of the hidden page", VK_RETURN, false, false, d.get(), "A", ""},
        {"Escape for a button of the hidden page", VK_ESCAPE, false, false, e.get(), "A", ""},
    };
    const auto press = [&](const Step& step) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // The high bit of an entry marks a key as down, so the Shift state is written into the
        // thread's keyboard state before the key is posted and cleared afterwards.
        keys[VK_SHIFT] = step.shift ? 0x80 : 0;
        SetKeyboardState(keys);
        pressed.clear();
        // lParam 1 is a repeat count of one. 0x40000001 also sets bit 30, the previous key state,
        // as an auto-repeat has it.
        PostMessageW(step.to ? step.to->Handle() : GetFocus(), WM_KEYDOWN, step.key, step.held ? 0x40000001 : 1);
        Application().ProcessMessages();
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        SCOPED_TRACE(step.what);
        EXPECT_EQ(nameOf(GetFocus()), step.focus);
        EXPECT_EQ(pressed, step.pressed);
    };
    for (const Step& step : steps) press(step);

    // The page that hides the focus gives it to the notebook, where Enter
    // and Escape press the buttons of the page shown.
    notebook.SetPageIndex(1);
    EXPECT_EQ(nameOf(GetFocus()), "NB");
    const Step onPageTwo[] = {
        {"Enter for a hidden button", VK_RETURN, false, false, a.get(), "NB", ""},
        {"Enter", VK_RETURN, false, false, nullptr, "NB", "D"},
        {"Escape", VK_ESCAPE, false, false, nullptr, "NB", "E"},
        {"Tab", VK_TAB, false, false, nullptr, "D", ""},
    };
    // With page Two shown, Enter and Escape at the notebook press the default D and the cancel E.
    // Enter posted to A on the hidden page does nothing, and Tab from the notebook moves to D.
    for (const Step& step : onPageTwo) press(step);
}

TEST_F(Painting, CyrillicIsDrawnAsLetters) {
    // Whatever the system's code page, Cyrillic must not fall back to question marks.
    TLabel cyrillic(&form, "A", std::string("ЖЖЖ"_cp));
    // This label uses the same font and size, 50 pixels lower, so pixels that differ between the
    // two show the letters were not drawn as question marks.
    TLabel marks(&form, "B", "???");
    for (TLabel* l : {&cyrillic, &marks}) {
        l->Font.SetHeight(24);
        l->SetColor(clWhite);
    }
    cyrillic.SetBounds(0, 0, 100, 40);
    marks.SetBounds(0, 50, 100, 40);
    ShowAndPaint();
    const WindowCapture shot(form.Handle());
    shot.Save("cyrillic-label");
    int differ = 0, ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            // Each pixel of the top label is compared with the one 50 pixels below. ink counts
            // non-white pixels, so a blank label cannot pass.
            differ += shot.Pixel(x, y) != shot.Pixel(x, y + 50);
            ink += shot.Pixel(x, y) != RGB(255, 255, 255);
        }
    EXPECT_GT(ink, 50);
    EXPECT_GT(differ, 50);
}

TEST_F(Painting, PanelBevelsAndAlignment) {
    TPanel outer(&form, "RunString");
    outer.SetBorderWidth(3);
    outer.SetBounds(0, 0, 388, 51);
    TPanel inner(&outer, "Panel5");
    inner.SetBevelOuter(TBevelCut::bvLowered);
    inner.SetAlign(TAlign::alClient);
    ShowAndPaint();
    // The outer panel's raised bevel of 1 and border of 3 inset the alClient child by 4 on each
    // side: 388 - 8 = 380 wide and 51 - 8 = 43 high.
    EXPECT_EQ(inner.BoundsRect(), Bounds(4, 4, 380, 43));
    const WindowCapture shot(outer.Handle());
    EXPECT_EQ(shot.Pixel(0, 10), GetSysColor(COLOR_BTNHIGHLIGHT));   // raised: light top left
    EXPECT_EQ(shot.Pixel(387, 10), GetSysColor(COLOR_BTNSHADOW));    // dark bottom right
    EXPECT_EQ(shot.Pixel(4, 10), GetSysColor(COLOR_BTNSHADOW));      // lowered inside the border
    // x 383 is the inner panel's rightmost column, 4 + 380 - 1.
    EXPECT_EQ(shot.Pixel(383, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(shot.Pixel(2, 10), GetSysColor(COLOR_BTNFACE));        // the border width
}

// A form scaled to 144 pixels per inch: every position, size, font height,
// border and bevel half as large again, aligned children placed once by
// their scaled parent (not scaled again after it), pictures drawn larger.
TEST_F(Painting, ScalingToOtherPixelsPerInch) {
    TPanel outer(&form, "CommP");
    outer.SetBounds(10, 8, 200, 100);
    outer.SetBorderWidth(3);
    TPanel inner(&outer, "CommP1");
    inner.SetAlign(TAlign::alClient);
    inner.SetBevelOuter(TBevelCut::bvLowered);
    inner.SetBorderWidth(6);
    TLabel title(&inner, "Label1", std::string("Условия"_cp));
    title.SetAlign(TAlign::alTop);
    title.SetHeight(20);
    title.Font.SetHeight(16);
    TImage picture(&form, "iP1");
    picture.SetBounds(250, 10, 100, 100);
    picture.SetCenter(true);
    const GradientPicture image(40, 20);
    picture.SetPicture(&image);
    Banner banner(&form);
    banner.panel.SetTop(200);
    banner.label.SetSteps(20);

    // Scaling by 3/2 turns 10, 8, 200, 100 into 15, 12, 300, 150, and the inner panel becomes 300
    // - 12 = 288 by 150 - 12 = 138.
    form.ScaleTo({3, 2});
    ShowAndPaint();
    EXPECT_EQ(form.Scale(), (TScale{3, 2}));
    EXPECT_EQ(outer.BoundsRect(), Bounds(15, 12, 300, 150));
    EXPECT_EQ(inner.BoundsRect(), Bounds(6, 6, 288, 138));    // border 3 and bevel 1: an inset of 6
    EXPECT_EQ(title.BoundsRect(), Bounds(11, 11, 266, 30));  // bevel 2 and border 9: an inset of 11
    // 16 × 3 / 2 = 24.
    EXPECT_EQ(title.Font.Height(), 24);
    // The 40 × 20 picture draws as 60 × 30, centred in the 150 × 150 control: (150 - 60) / 2 = 45
    // and (150 - 30) / 2 = 60.
    EXPECT_EQ(picture.DrawnWidth(), 60);
    EXPECT_EQ(picture.DrawnHeight(), 30);
    EXPECT_EQ(picture.DestRect(), Bounds(45, 60, 60, 30));
    // 20 × 3 / 2 = 30 pixels per tick, and the relief depth reads 2.
    EXPECT_EQ(banner.label.Steps(), 30);
    EXPECT_EQ(banner.label.Depth(), 2);
    const WindowCapture shot(outer.Handle());
    // The outer bevel is now two pixels wide, in columns 0 and 1, with the border's face colour at
    // column 2.
    for (int x : {0, 1}) EXPECT_EQ(shot.Pixel(x, 50), GetSysColor(COLOR_BTNHIGHLIGHT)) << x;
    EXPECT_EQ(shot.Pixel(2, 50), GetSysColor(COLOR_BTNFACE));

    // From one factor to another, not from the design again.
    form.ScaleTo({2, 1});
    // 2/1 is applied to the design sizes, 200 × 2 = 400, not to the 300 already scaled. Repeating
    // the same factor changes nothing.
    EXPECT_EQ(outer.BoundsRect(), Bounds(20, 16, 400, 200));
    EXPECT_EQ(title.Font.Height(), 32);
    form.ScaleTo({2, 1});
    EXPECT_EQ(outer.BoundsRect(), Bounds(20, 16, 400, 200));
}

TEST_F(Painting, NotebookShowsOnePage) {
    TNotebook nb(&form, "NB");
    nb.SetBounds(0, 0, 200, 100);
    for (const char* name : {"Scale", "Start", "Ended", "Error", "YN"}) nb.AddPage(name);
    nb.SetPageIndex(3);
    ShowAndPaint();
    // Only page 3 is visible; the other pages are hidden windows.
    for (int i = 0; i < nb.PageCount(); ++i) EXPECT_EQ(IsWindowVisible(nb.Page(i).Handle()) != 0, i == 3) << i;
    EXPECT_EQ(WindowText(nb.Page(3).Handle()), L"Error");
    // The shown page fills the notebook.
    EXPECT_EQ(nb.Page(3).BoundsRect(), Bounds(0, 0, 200, 100));
    nb.SetPageIndex(7);  // out of range: unchanged
    EXPECT_EQ(nb.PageIndex(), 3);
}

TEST_F(Painting, CenterControlInAFormAndInAPlainControl) {
    TPanel panel(&form, "CommP");
    panel.SetBounds(16, 8, 200, 100);
    form.SetClientSize(688, 453);
    CenterControl(panel, form);
    // The figures match CenteredIn: (688 - 200) / 2 = 244 and (453 - 100) / 2 = 176.
    EXPECT_EQ(panel.BoundsRect(), Bounds(244, 176, 200, 100));
    TPanel small(&form, "Small");
    small.SetBounds(0, 0, 101, 50);
    CenterControl(panel, small);
    // Centring against a 101 × 50 control gives negative offsets, (101 - 200) / 2 = -49 and (50 -
    // 100) / 2 = -25, which are kept rather than clamped.
    EXPECT_EQ(panel.BoundsRect(), Bounds(-49, -25, 200, 100));
}

TEST_F(Painting, RichTextOrPlainText) {
    TRichEdit edit(&form, "RComm", "RComm");
    edit.SetBounds(0, 0, 300, 200);
    ShowAndPaint();
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                            "\\f0 \\'d3\\'f1\\'eb\\'ee\\'e2\\'e8\\'ff\\par \\b Second\\b0\\par}";
    // The bytes are passed as a span. This document is read as rich text, and its paragraph break
    // reads back as a carriage return in PlainText.
    edit.LoadDocument({reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()});
    EXPECT_EQ(edit.PlainText().substr(0, 15), std::string("Условия\rSecond"_cp));
    const std::string plain = std::string("Не RTF: {\\rtf}\r\nвторая строка"_cp);
    edit.LoadDocument({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    // This text does not open with the RTF header, so it loads as plain lines split at CR LF, and
    // the "{\rtf}" inside it stays as literal characters.
    EXPECT_EQ(edit.Lines().Count(), 2);
    EXPECT_EQ(edit.Lines().Strings(0), std::string("Не RTF: {\\rtf}"_cp));
    EXPECT_EQ(edit.Lines().Strings(1), std::string("вторая строка"_cp));
    const std::string broken = "{\\rtf1 never closed \\'e0";
    edit.LoadDocument({reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()});
    // An unterminated document still leaves some text in the control.
    EXPECT_FALSE(edit.PlainText().empty());
    // The edit window is read-only.
    EXPECT_NE(GetWindowLongW(edit.Handle(), GWL_STYLE) & ES_READONLY, 0);
}

// The format of the character at Position.
CHARFORMAT2W FormatAt(const TRichEdit& edit, int position) {
    // Selecting one character makes EM_GETCHARFORMAT with SCF_SELECTION report that character's
    // format; cbSize tells the control which structure it receives. The selection is left on that
    // character.
    CHARRANGE at{position, position + 1};
    SendMessageW(edit.Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(edit.Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}

TEST_F(Painting, ScaledRichTextKeepsItsFontsPlainTextTakesTheScaledOne) {
    TRichEdit edit(&form, "RComm", "RComm");
    edit.SetBounds(0, 0, 300, 200);
    ShowAndPaint();
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Liberation Serif;}}"
                            "\\f0 \\'d3\\'f1\\'eb\\'ee\\'e2\\'e8\\'ff\\par}";
    edit.LoadDocument({reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()});
    // Scaling rich text leaves the document's own font face in place.
    edit.ScaleBy(3, 2);
    EXPECT_STREQ(FormatAt(edit, 0).szFaceName, L"Liberation Serif");

    const std::string plain = std::string("Условия"_cp);
    edit.LoadDocument({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    // The plain text takes the control's font, which the first scaling already raised to 17; this
    // one doubles it.
    edit.ScaleBy(2, 1);
    EXPECT_EQ(edit.Font.Height(), 34);  // 11, 17, 34
    const CHARFORMAT2W format = FormatAt(edit, 0);
    EXPECT_STREQ(format.szFaceName, L"MS Sans Serif");
    // yHeight is in twips, 1440 to the inch, so 34 pixels become 34 × 1440 / pixels per inch.
    EXPECT_EQ(format.yHeight, MulDiv(34, 1440, ScreenPixelsPerInch()));  // in twips
}

struct RecordingForm : TForm {
    // Logs each lifecycle handler in the order it runs.
    explicit RecordingForm(std::vector<std::string>& log) : TForm("Recording", TBorderStyle::bsNone) {
        OnCreate = [&log] { log.push_back("create"); };
        OnClose = [&log](TCloseAction&) { log.push_back("close"); };
        OnDestroy = [&log] { log.push_back("destroy"); };
    }
};

TEST_F(Painting, AHiddenOrMovedPictureLeavesNothingBehind) {
    TImage image(&form, "iP2");
    ColourPicture red(1, 1, {0xFFFF0000});
    image.SetPicture(&red);
    // Stretching the single red pixel fills the whole 20 × 20 control.
    image.SetStretch(true);
    image.SetBounds(0, 0, 20, 20);
    ShowAndPaint();
    EXPECT_EQ(WindowCapture(form.Handle()).Pixel(10, 10), RGB(255, 0, 0));
    image.SetBounds(40, 0, 20, 20);
    // Update paints what the move invalidated, so the old place shows the white form again.
    form.Update();
    WindowCapture moved(form.Handle());
    EXPECT_EQ(moved.Pixel(10, 10), RGB(255, 255, 255));
    EXPECT_EQ(moved.Pixel(50, 10), RGB(255, 0, 0));
    image.Hide();
    // Hiding the image leaves no red at its last place.
    form.Update();
    EXPECT_EQ(WindowCapture(form.Handle()).Pixel(50, 10), RGB(255, 255, 255));
}

TEST(Timers, ForeignTimerMessagesAndTicksDuringATickAreIgnored) {
    TTimer timer;
    int ticks = 0, nested = 0;
    bool inside = false;
    // nested counts ticks that arrive while the first tick's own loop is running.
    timer.OnTimer = [&] {
        nested += inside;
        ++ticks;
        // Only the first tick runs the inner loop; later ticks just count.
        if (ticks > 1) return;
        // The first tick runs a message loop of its own, as an error box does.
        inside = true;
        // About 100 ms of pumping with a 1 ms timer; any tick delivered here would raise nested.
        for (int i = 0; i < 20; ++i) {
            Sleep(5);
            PumpMessages();
        }
        inside = false;
    };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    for (int i = 0; i < 100 && ticks < 3; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
    timer.SetEnabled(false);
    EXPECT_GE(ticks, 3);
    // Ticks resume after the nested loop ends, but none ran inside it.
    EXPECT_EQ(nested, 0);

    // Any program can post WM_TIMER to our timer window; a number that names
    // no live timer does nothing.
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"KordaliaTimers", nullptr);
    // The timers use a message-only window, found by its class name.
    ASSERT_NE(window, nullptr);
    const int before = ticks;
    // Neither posted message names a live timer, whatever its lParam holds, so the tick count
    // stays the same.
    PostMessageW(window, WM_TIMER, 0xDEADBEEF, 0);
    PostMessageW(window, WM_TIMER, 1, 0x12345678);
    PumpMessages();
    EXPECT_EQ(ticks, before);
}

TEST(Fonts, AReplacedFontIsDeletedOnceNoLongerSelected) {
    // Deleting a font while a device context holds it fails on Windows and
    // leaks it; the running label changes its canvas font on every tick.
    TMemoryBitmap bitmap(50, 20);
    // The canvas belongs to a memory bitmap, with no window involved.
    TCanvas& canvas = bitmap.Canvas;
    canvas.TextOut(0, 0, "a");
    const HFONT first = canvas.Font.Handle();
    canvas.Font.SetColor(clRed);  // the colour is not part of the Windows font
    // Changing only the colour keeps the same font handle.
    EXPECT_EQ(canvas.Font.Handle(), first);
    canvas.Font.SetHeight(30);
    // The height change makes a new font, but the old one is still selected into the device
    // context, so it still exists.
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_FONT));  // still selected: kept
    canvas.TextOut(0, 0, "a");
    EXPECT_NE(canvas.Font.Handle(), first);
    // Drawing selects the new font, and only then is the old one deleted.
    EXPECT_EQ(GetCurrentObject(canvas.Handle(), OBJ_FONT), canvas.Font.Handle());
    EXPECT_EQ(GetObjectType(first), 0u);  // gone once the new one took its place
}

TEST(Forms, MaximisedFillsTheScreenCentredStandsInTheMiddle) {
    TForm full("Full", TBorderStyle::bsNone);
    // Maximised and borderless, the window covers the full screen with no caption.
    full.WindowState = TWindowState::wsMaximized;
    full.ShowForm();
    RECT r{};
    GetWindowRect(full.Handle(), &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(GetWindowLongW(full.Handle(), GWL_STYLE) & WS_CAPTION, 0);

    TForm dialog("Dialog", TBorderStyle::bsNone);
    // With no border, the client size equals the window size, so the window rectangle shows the
    // centring directly.
    dialog.SetClientSize(500, 195);
    dialog.Position = TPosition::poScreenCenter;
    dialog.ShowForm();
    EXPECT_EQ(dialog.ClientWidth(), 500);
    EXPECT_EQ(dialog.ClientHeight(), 195);
    GetWindowRect(dialog.Handle(), &r);
    // (screen width - 500) / 2, in integer division.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 500) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 195) / 2);
    dialog.SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(dialog.Handle()));
    dialog.HideForm();
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
}

TEST(Forms, TheApplicationRunsHandlersAndTheMainFormsCloseEndsTheLoop) {
    std::vector<std::string> log;
    Application().Initialize();
    // CreateForm builds the form, runs OnCreate, and makes this first form the main form.
    RecordingForm* main = Application().CreateForm<RecordingForm>(log);
    EXPECT_EQ(Application().MainForm(), main);
    main->ShowForm();
    // WM_CLOSE is queued before Run starts, so Run handles it: OnClose, then OnDestroy, and then
    // the loop ends.
    PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
    Application().Run();  // returns because closing the main form terminates
    EXPECT_EQ(log, (std::vector<std::string>{"create", "close", "destroy"}));
    // Destroying the main form clears MainForm.
    EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST(DisplayComponents, StartTakesTheScreenAndRegistersTheGridTitles) {
    StartDisplayComponents();
    // Starting takes a device context for the screen, and ending gives it up.
    EXPECT_NE(ScreenDC(), nullptr);
    ASSERT_NE(PropRegistry(), nullptr);
    // Only the grid's two names are expected here.
    EXPECT_EQ(*PropRegistry()->Props(classes::TTitleGrid), "ROWTITLE,COLTITLE,");
    EndDisplayComponents();
    EXPECT_EQ(ScreenDC(), nullptr);
    // The registry outlives EndDisplayComponents and is ended by its own call, so later tests
    // start without one.
    EndPropRegistry();
}

TEST(DisplayComponents, ReleaseModuleFreesALoadedLibraryOnce) {
    HMODULE module = LoadLibraryW(L"msimg32.dll");
    ASSERT_NE(module, nullptr);
    // ReleaseModule takes the variable itself: it frees the library and zeroes the variable, so a
    // second call has nothing to free.
    ReleaseModule(module);
    EXPECT_EQ(module, nullptr);
    ReleaseModule(module);  // a zero variable is left alone
    Utility().Texts[2] = "x";
    Utility().Modules[1] = LoadLibraryW(L"msimg32.dll");
    // EndUtility frees the module held in Modules, zeroes its slot and empties the entry in Texts.
    EndUtility();
    EXPECT_EQ(Utility().Modules[1], nullptr);
    EXPECT_EQ(Utility().Texts[2], "");
}

}  // namespace
