/*
 * Adds titles, row numbering, a marked cell and cell validation to the string grid, driven through
 * the grid's own hooks. SelectCell validates the cell being left before the base class moves the
 * cursor. DrawCell paints the mark, and SizeChanged numbers rows added at the end, then reports
 * the new size. The title setters copy their source first and only ever grow the grid.
 */
#include "controls/title_grid.h"

#include <vector>

#include "controls/title_grid_logic.h"
#include "messages/message.h"

namespace kordalia {

namespace {

std::vector<std::string> EntriesOf(const TStrings& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Strings(i));
    return entries;
}

}  // namespace

TTitleGrid::TTitleGrid(TWinControl* parent, std::string name) : TStringGrid(parent, std::move(name)) {}

TStrings& TTitleGrid::ColTitle() {
    if (RowCount() < 1) SetRowCount(1);
    return Rows(0);
}

void TTitleGrid::SetColTitle(const TStrings& titles) {
    // A copy first: the list may be one of this grid's own, which a new size replaces.
    const std::vector<std::string> entries = EntriesOf(titles);
    const int count = static_cast<int>(entries.size());
    if (RowCount() < 1) SetRowCount(1);
    if (ColCount() < count) SetColCount(count);
    for (int c = 0; c < count; ++c) SetCells(c, 0, entries[static_cast<std::size_t>(c)]);
}

TStrings& TTitleGrid::RowTitle() {
    if (ColCount() < 1) SetColCount(1);
    return Cols(0);
}

void TTitleGrid::SetRowTitle(const TStrings& titles) {
    const std::vector<std::string> entries = EntriesOf(titles);
    const int count = static_cast<int>(entries.size());
    if (ColCount() < 1) SetColCount(1);
    if (RowCount() < count) SetRowCount(count);
    for (int r = 0; r < count; ++r) SetCells(0, r, entries[static_cast<std::size_t>(r)]);
}

void TTitleGrid::SetAutoNumerate(bool on) {
    if (on == FAutoNumerate) return;
    FAutoNumerate = on;
    // Rewrites column 0 from the first non-fixed row on; fixed rows keep their titles.
    Renumber(FixedRows());
}

void TTitleGrid::Renumber(int firstRow) {
    RenumberRows(GridCells(), firstRow, FAutoNumerate);
    Invalidate();
}

void TTitleGrid::ValidateCell(int col, int row, std::string text) {
    SetCells(col, row, text);
    if (!OnValidateText) return;
    std::string copy = text;
    OnValidateText(*this, col, row, copy);
}

void TTitleGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    if (DefaultDrawing()) {
        // Only the brush changes for the marked cell; ETO_OPAQUE makes TextRect fill the rectangle
        // with it.
        if (col == MarkCol && row == MarkRow) Canvas.Brush.Color = FMarkColor;
        Canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row), ETO_CLIPPED | ETO_OPAQUE);
    }
    if (OnDrawCell) OnDrawCell(*this, col, row, rect, state);
}

bool TTitleGrid::SelectCell(int col, int row) {
    TargetRow = row;
    TargetCol = col;
    bool answer = false;
    try {
        // Validation runs only when the cursor actually moves, and before the base class decides;
        // a raise skips the move.
        if (col != Col() || row != Row()) ValidateCell(Col(), Row(), Cells(Col(), Row()));
        answer = TStringGrid::SelectCell(col, row);
    } catch (...) {
        // The user sees why the cursor stays; the failure goes no further.
        ShowExceptOrBeep();
        answer = false;
    }
    if (!answer) {
        TargetRow = Row();
        TargetCol = Col();
    }
    return answer;
}

void TTitleGrid::SizeChanged(int oldColCount, int oldRowCount) {
    (void)oldColCount;
    // Only rows past the old count are numbered: going from 3 to 5 rows writes " 3" and " 4" into
    // rows 3 and 4.
    if (FAutoNumerate && oldRowCount < RowCount()) Renumber(oldRowCount);
    if (OnChangeSize) OnChangeSize(*this);
}

}  // namespace kordalia
