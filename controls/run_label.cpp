/*
 * Runs the line with a 200 ms timer. Each tick advances the step count in the TRunLine, repaints,
 * and lets the line decide whether a pass ended. Paint draws into an off-screen bitmap: it
 * measures, fills with the background colour, draws the relief copies at the line's current x,
 * then copies the frame in one piece. Setters that change the look remeasure through
 * LayoutRefresh, and font changes arrive the same way through FontChanged.
 */
#include "controls/run_label.h"

namespace kordalia {

TRunLabel::TRunLabel(TWinControl* parent, std::string name) : TGraphicControl(parent, std::move(name)) {
    // 105 x 20 pixels by default; the position is kept.
    SetBounds(Left(), Top(), 105, 20);
    // The font is described before its changes reach the layout refresh.
    auto notify = std::move(Font.OnChange);
    Font.OnChange = nullptr;
    Font.SetName("System");
    Font.SetSize(10);
    Font.SetColor(clBlack);
    Font.SetStyle(0);
    Font.OnChange = std::move(notify);
    // The timer starts disabled, so the label stays still until Start or SetActive(true).
    FTimer = std::make_unique<TTimer>();
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this] { Tick(); };
    FTimer->SetInterval(200);
    FCycle = true;
}

TRunLabel::~TRunLabel() { FTimer.reset(); }

void TRunLabel::SetText(const TStrings& lines) {
    if (&lines == &FRun.Lines()) return;
    FRun.Lines().Assign(lines);
    FRun.LineIndex = 0;
    LayoutRefresh();
}

void TRunLabel::SetLabelStyle(TRLabelStyle style) {
    if (style == FLabelStyle) return;
    FLabelStyle = style;
    LayoutRefresh();
}

void TRunLabel::SetSteps(int steps) {
    if (steps != FRun.Steps) FRun.Steps = steps;
}

void TRunLabel::SetActive(bool active) {
    if (active == Active()) return;
    if (active)
        Start(0);
    else
        Stop();
}

void TRunLabel::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    LayoutRefresh();
}

void TRunLabel::SetShadowColor(TColor color) {
    if (color == FShadowColor) return;
    FShadowColor = color;
    LayoutRefresh();
}

void TRunLabel::SetHighLightColor(TColor color) {
    if (color == FHighLightColor) return;
    FHighLightColor = color;
    LayoutRefresh();
}

void TRunLabel::SetDepth(int depth) {
    if (depth == FDepth) return;
    FDepth = depth;
    LayoutRefresh();
}

void TRunLabel::ScaleBy(int m, int d) {
    // MulDiv rounds the result, so Steps 10 scaled by 120/96 becomes 13 (12.5 rounded).
    SetSteps(MulDiv(Steps(), m, d));
    SetDepth(MulDiv(Depth(), m, d));
    TGraphicControl::ScaleBy(m, d);
}

void TRunLabel::Start(int step) {
    // Already running: the step count is left as it is.
    if (FTimer->Enabled()) return;
    FRun.StepCount = step;
    FTimer->SetEnabled(true);
}

int TRunLabel::Stop() {
    FTimer->SetEnabled(false);
    return FRun.StepCount;
}

void TRunLabel::Measure(TCanvas& canvas) {
    canvas.Font.Assign(Font);
    const SIZE size = canvas.TextExtent(CurrentLine());
    // Grown by 2 x Depth, the furthest offset of a relief copy; a 60 x 16 text at depth 1 measures
    // 62 x 18.
    FTextWidth = size.cx + 2 * FDepth;
    FTextHeight = size.cy + 2 * FDepth;
    FTextTop = RunTextTop(Height(), FTextHeight);
}

void TRunLabel::LayoutRefresh() {
    Measure(MeasureCanvas());
    Invalidate();
}

void TRunLabel::Tick() {
    // A tick that arrives after Stop does nothing.
    if (!FTimer->Enabled()) return;
    ++FRun.StepCount;
    Repaint();
    // The timer stays on for another pass only when Cycle is set. Otherwise the label stops after
    // this pass, with the next line already chosen and the count at 0.
    if (!FRun.FinishTick(Width(), FTextWidth)) return;
    FTimer->SetEnabled(FCycle);
}

void TRunLabel::Paint(TCanvas& canvas) {
    TMemoryBitmap frame(Width(), Height());
    TCanvas& c = frame.Canvas;
    // Measured on every frame, so the width and top follow the line now running.
    Measure(c);
    c.Brush.Color = FColor;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.FillRect(c.ClipRect());
    DrawRelief(c, FRun.TextX(Width()), FTextTop);
    canvas.CopyFrom(0, 0, c, {0, 0, Width(), Height()});
}

void TRunLabel::DrawRelief(TCanvas& canvas, int x, int y) {
    canvas.Font.Assign(Font);
    canvas.Brush.Style = TBrushStyle::bsClear;
    const std::string& line = CurrentLine();
    for (const ReliefCopy& copy : ReliefFor(FLabelStyle, FDepth)) {
        const TColor colour = copy.Colour == ReliefCopy::Highlight ? FHighLightColor
                              : copy.Colour == ReliefCopy::Shadow  ? FShadowColor
                                                                   : Font.Color();
        canvas.Font.SetColor(colour);
        canvas.TextOut(x + copy.DX, y + copy.DY, line);
    }
}

}  // namespace kordalia
