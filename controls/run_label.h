// TRunLabel: a running line. One line of its list at a time enters at the
// right edge, moves left by Steps pixels on every tick, and when it has left
// the control the next line follows. Drawn flat or in raised or sunken relief,
// on an off-screen bitmap copied in one piece, so the text does not flicker.
#pragma once

#include "controls/run_line.h"
#include "platform/win32/controls.h"
#include "platform/win32/timer.h"

namespace kordalia {

class TRunLabel : public TGraphicControl {
public:
    TRunLabel(TWinControl* parent, std::string name);
    ~TRunLabel() override;

    // The label's own list: editing it changes the lines without a refresh
    // and without resetting the line index.
    TStrings& Text() noexcept { return FRun.Lines(); }
    // Copies the lines (unless they are the label's own), runs from line 0.
    void SetText(const TStrings& lines);

    TRLabelStyle LabelStyle() const noexcept { return FLabelStyle; }
    void SetLabelStyle(TRLabelStyle style);
    int Steps() const noexcept { return FRun.Steps; }
    // Takes effect at the next tick; no repaint.
    virtual void SetSteps(int steps);
    int Interval() const noexcept { return static_cast<int>(FTimer->Interval()); }
    void SetInterval(int ms) { FTimer->SetInterval(static_cast<unsigned>(ms)); }
    bool Active() const noexcept { return FTimer->Enabled(); }
    void SetActive(bool active);
    bool Cycle() const noexcept { return FCycle; }
    void SetCycle(bool cycle) noexcept { FCycle = cycle; }
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor color);
    TColor ShadowColor() const noexcept { return FShadowColor; }
    void SetShadowColor(TColor color);
    TColor HighLightColor() const noexcept { return FHighLightColor; }
    void SetHighLightColor(TColor color);
    int Depth() const noexcept { return FDepth; }
    void SetDepth(int depth);
    // The label's font is TControl::Font; copying another font into it refreshes the layout.
    void SetFont(const TFont& font) { Font.Assign(font); }

    // Starts running from the given step count, unless already running.
    void Start(int step);
    // Stops and gives back the step count reached (which stays).
    int Stop();

    const std::string& CurrentLine() const { return FRun.CurrentLine(); }
    int LineIndex() const noexcept { return FRun.LineIndex; }
    int StepCount() const noexcept { return FRun.StepCount; }
    int TextWidth() const noexcept { return FTextWidth; }
    int TextHeight() const noexcept { return FTextHeight; }
    int TextTop() const noexcept { return FTextTop; }

    // One timer tick: the next step, painted at once.
    void Tick();
    void Paint(TCanvas& canvas) override;
    // The steps and the relief's depth grow with the letters, so the line
    // runs as fast and stands out as far on any screen.
    void ScaleBy(int m, int d) override;

protected:
    void FontChanged() override { LayoutRefresh(); }

private:
    void LayoutRefresh();
    void Measure(TCanvas& canvas);
    void DrawRelief(TCanvas& canvas, int x, int y);

    TRLabelStyle FLabelStyle = rlNormal;
    TRunLine FRun;
    std::unique_ptr<TTimer> FTimer;
    TColor FColor = clBtnFace;
    int FDepth = 1;
    bool FCycle = true;
    TColor FShadowColor = clBtnShadow;
    TColor FHighLightColor = clBtnHighlight;
    int FTextWidth = 0;
    int FTextHeight = 0;
    int FTextTop = 0;
};

}  // namespace kordalia
