/*
 * Works out the running line without a window: which line is current, the x of its left edge after
 * StepCount ticks, when a pass ends, and which offset copies a relief draws.
 */
#include "controls/run_line.h"

#include <algorithm>
#include <limits>

namespace kordalia {

ReliefCopies ReliefFor(TRLabelStyle style, int depth) noexcept {
    const int d2 = 2 * depth;
    ReliefCopies out;
    auto add = [&](int dx, int dy, ReliefCopy::Tone tone) { out.Items[static_cast<std::size_t>(out.Count++)] = {dx, dy, tone}; };
    if (style == rlRaised) {
        add(0, 0, ReliefCopy::Highlight);
        add(d2, d2, ReliefCopy::Shadow);
    } else if (style == rlLowered) {
        add(0, 0, ReliefCopy::Shadow);
        add(d2, d2, ReliefCopy::Highlight);
    }
    // The face comes last, so it is drawn over the other two; raised at depth 1 gives (0,0),
    // (2,2), then (1,1).
    add(depth, depth, ReliefCopy::Face);
    return out;
}

const std::string& TRunLine::CurrentLine() const {
    static const std::string kNoLine = "?????????";
    if (FLines.Count() == 0) return kNoLine;
    // A list shortened in place may leave the index behind its end; the
    // last line runs until the pass ends.
    return FLines.Strings(std::clamp(LineIndex, 0, FLines.Count() - 1));
}

int TRunLine::TextX(int width) const noexcept {
    // In 64 bits and clamped, so a long run cannot wrap; width 105, Steps 10, StepCount 3 gives
    // 75.
    const long long x = static_cast<long long>(width) - static_cast<long long>(StepCount) * Steps;
    return static_cast<int>(std::clamp<long long>(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool TRunLine::FinishTick(int width, int textWidth) {
    const long long moved = static_cast<long long>(Steps) * StepCount;
    if (moved < static_cast<long long>(width) + textWidth) return false;
    if (FLines.Count() > 0) LineIndex = (LineIndex + 1) % FLines.Count();
    StepCount = 0;
    return true;
}

}  // namespace kordalia
