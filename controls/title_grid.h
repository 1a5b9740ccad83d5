// TTitleGrid: a string grid whose row 0 holds column titles and whose column 0
// holds row titles or row numbers. It adds one marked cell painted in its own
// colour, a check of the current cell's text when the cursor leaves it (the
// check can refuse the move), and an event after every change of the size.
#pragma once

#include <functional>
#include <string>

#include "platform/class_ref.h"
#include "platform/win32/string_grid.h"

namespace kordalia {

class TTitleGrid : public TStringGrid {
public:
    // Called with the cell the cursor leaves and a copy of its text; refuses
    // the text by raising (the user sees the message, the cursor stays).
    // Changes to the text parameter are not written into the cell.
    using TValidateEvent = std::function<void(TTitleGrid& sender, int col, int row, std::string& text)>;

    TTitleGrid(TWinControl* parent, std::string name);

    static const TClassRef& ClassType() noexcept { return classes::TTitleGrid; }

    // Background of the marked cell; takes effect at the next paint.
    TColor MarkColor() const noexcept { return FMarkColor; }
    void SetMarkColor(TColor color) noexcept { FMarkColor = color; }

    // Row 0 as a live list (the grid first gets at least one row).
    TStrings& ColTitle();
    // Row 0 takes the entries from column 0 on, with ColCount grown to hold
    // them all; cells beyond the last entry keep their text.
    void SetColTitle(const TStrings& titles);
    // Column 0, as ColTitle is row 0.
    TStrings& RowTitle();
    void SetRowTitle(const TStrings& titles);

    // When on, column 0 of every row from FixedRows on shows the row's
    // number (" 1", " 2", …), new rows included; turning it off empties that
    // part of column 0.
    bool AutoNumerate() const noexcept { return FAutoNumerate; }
    void SetAutoNumerate(bool on);

    TValidateEvent OnValidateText;
    // After every change of ColCount or RowCount.
    std::function<void(TTitleGrid& sender)> OnChangeSize;

    // The marked cell; column −1 marks none.
    int MarkCol = -1;
    int MarkRow = 0;
    // While a move of the cursor is being decided, the cell it goes to; after
    // a refused move, the current cell again.
    int TargetRow = 0;
    int TargetCol = 0;

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(int col, int row) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;

private:
    void Renumber(int firstRow);
    void ValidateCell(int col, int row, std::string text);

    bool FAutoNumerate = false;
    TColor FMarkColor = clRed;
};

}  // namespace kordalia
