// The running line of the banner label, apart from its window: which line
// runs, where it stands after a number of ticks, when a pass ends, and where
// the relief copies of the text go.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/strings.h"

namespace kordalia {

// Flat text, raised relief or sunken relief.
enum TRLabelStyle : std::uint8_t { rlNormal = 0, rlRaised = 1, rlLowered = 2 };

// One copy of the text in a relief drawing, in drawing order.
struct ReliefCopy {
    enum Tone : std::uint8_t { Highlight, Shadow, Face };
    int DX;
    int DY;
    Tone Colour;
    friend bool operator==(const ReliefCopy&, const ReliefCopy&) = default;
};

struct ReliefCopies {
    std::array<ReliefCopy, 3> Items{};
    int Count = 0;
    const ReliefCopy* begin() const noexcept { return Items.data(); }
    const ReliefCopy* end() const noexcept { return Items.data() + Count; }
};

// Raised: highlight at (0, 0), shadow at (2D, 2D); lowered the other way
// round; last, in every style, the face at (D, D).
ReliefCopies ReliefFor(TRLabelStyle style, int depth) noexcept;

// The top of the text: centred when the control is taller than the text, else 0.
constexpr int RunTextTop(int height, int textHeight) noexcept {
    return height > textHeight ? (height - textHeight) / 2 : 0;
}

class TRunLine {
public:
    TRunLine() { FLines.SetText("Running_label\nLabel_Running"); }

    // Not owned by anyone else: the label hands out this list as its Text.
    TStringList& Lines() noexcept { return FLines; }
    const TStringList& Lines() const noexcept { return FLines; }

    // The line now running; "?????????" when there are none.
    const std::string& CurrentLine() const;

    // Where the text's left edge stands: the control's right edge, moved left
    // by Steps for every tick since the line entered.
    int TextX(int width) const noexcept;

    // After a tick's paint: when the line has left the control (Steps x step
    // count reached the width plus the text width), moves to the next line,
    // sets the step count to 0 and answers true.
    bool FinishTick(int width, int textWidth);

    int LineIndex = 0;
    int Steps = 10;
    int StepCount = 0;

private:
    TStringList FLines;
};

}  // namespace kordalia
