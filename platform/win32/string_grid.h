// TStringGrid: a table of text cells in a window of its own. Fixed rows and
// columns stay in place at the top and left (drawn raised, in the button
// face colour); the other cells scroll under them, with scroll bars when they
// do not fit. One non-fixed cell is current (Col, Row): the keyboard and a
// mouse click move it, the grid scrolls so that it stays visible, and with
// goEditing its text can be edited in place.
//
// Derived grids change the look and the rules through three virtual
// operations: DrawCell (every visible cell at every paint), SelectCell (asked
// before the current cell moves, by a key, a click or MoveTo) and SizeChanged
// (after ColCount or RowCount changed).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/grid_cells.h"
#include "platform/win32/controls.h"

namespace kordalia {

// How a cell is drawn: flags that combine.
enum TGridDrawStateFlag : unsigned {
    gdSelected = 1,  // the current cell
    gdFocused = 2,   // the current cell while the grid (or its editor) has the focus
    gdFixed = 4,     // a cell of a fixed row or column
};
using TGridDrawState = unsigned;

enum TGridOption : unsigned {
    goFixedVertLine = 1,  // lines between fixed columns
    goFixedHorzLine = 2,  // lines between fixed rows
    goVertLine = 4,       // lines between the other columns
    goHorzLine = 8,       // lines between the other rows
    goEditing = 16,       // F2, a double click or typing edits the current cell
    goTabs = 32,          // Tab and Shift+Tab move to the next and previous cell
};
using TGridOptions = unsigned;

class TStringGrid : public TWinControl {
public:
    TStringGrid(TWinControl* parent, std::string name);
    ~TStringGrid() override;

    // Counts of at least 1; fixed counts shrink to stay below them. Cells
    // inside the new size keep their text. Then SizeChanged runs.
    int ColCount() const noexcept { return FCells.ColCount(); }
    void SetColCount(int count);
    int RowCount() const noexcept { return FCells.RowCount(); }
    void SetRowCount(int count);

    // 0 up to the count − 1 (raises Exception otherwise); the current cell
    // moves out of the fixed area without asking SelectCell.
    int FixedCols() const noexcept { return FFixedCols; }
    void SetFixedCols(int count);
    int FixedRows() const noexcept { return FFixedRows; }
    void SetFixedRows(int count);

    // The current cell. The setters move it as MoveTo does.
    int Col() const noexcept { return FCol; }
    void SetCol(int col) { MoveTo(col, FRow); }
    int Row() const noexcept { return FRow; }
    void SetRow(int row) { MoveTo(FCol, row); }
    // Makes (col, row) current when SelectCell agrees, and scrolls it into
    // view; returns whether it moved. Text being edited is written into the
    // current cell before SelectCell is asked. A fixed or missing cell raises
    // Exception.
    bool MoveTo(int col, int row);

    // Out-of-range cells raise EListError.
    const std::string& Cells(int col, int row) const { return FCells.Cell(col, row); }
    void SetCells(int col, int row, std::string text);
    // Live lists of one row or column: entry i is the cell at column (row) i;
    // writing through them repaints. Valid until a count changes.
    TStrings& Rows(int row);
    TStrings& Cols(int col);

    int DefaultColWidth() const noexcept { return FColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const noexcept { return FRowHeight; }
    void SetDefaultRowHeight(int height);

    // When on, the grid fills each cell and draws its text; when off, only
    // DrawCell's handler draws the cells.
    bool DefaultDrawing() const noexcept { return FDefaultDrawing; }
    void SetDefaultDrawing(bool on);
    TGridOptions Options() const noexcept { return FOptions; }
    void SetOptions(TGridOptions options);

    // The first non-fixed row and column shown; clamped so that no more
    // scrolling is possible than the cells need.
    int TopRow() const noexcept { return FTopRow; }
    void SetTopRow(int row);
    int LeftCol() const noexcept { return FLeftCol; }
    void SetLeftCol(int col);
    // Non-fixed rows and columns that fit whole in the window (at least 1).
    int VisibleRowCount() const;
    int VisibleColCount() const;

    // A cell's rectangle in client coordinates, without its grid lines;
    // empty when the cell is scrolled out of view.
    TRect CellRect(int col, int row) const;
    // The cell under a client point, or (−1, −1).
    TPoint MouseCoord(int x, int y) const;

    // Whether the current cell is being edited; turning it off writes the text.
    bool EditorMode() const noexcept { return FEditing; }
    void SetEditorMode(bool on);
    // The in-place editor's window (an EDIT), once editing has started.
    HWND EditorHandle() const noexcept;

    // The canvas DrawCell draws on; it has a device context only while the grid paints.
    TCanvas Canvas;

    std::function<void(TStringGrid& sender, int col, int row, const TRect& rect, TGridDrawState state)> OnDrawCell;
    // Clear canSelect to keep the cursor where it is.
    std::function<void(TStringGrid& sender, int col, int row, bool& canSelect)> OnSelectCell;

protected:
    // Draws one visible cell. The canvas's brush and font are already set
    // for the cell's kind (fixed, selected or normal). The base draws the text
    // when DefaultDrawing is on, then calls OnDrawCell.
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    // Whether the current cell may move to (col, row); asked also when it is
    // the current cell itself (a click on it). The base answers OnSelectCell's verdict.
    virtual bool SelectCell(int col, int row);
    // After ColCount or RowCount changed, with the counts before the change.
    virtual void SizeChanged(int oldColCount, int oldRowCount);

    // The cell storage, for derived grids that fill many cells at once (then Invalidate).
    TGridCells& GridCells() noexcept { return FCells; }

    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void PaintWindow(TCanvas& canvas) override;
    void FontChanged() override;

private:
    class InplaceEdit;
    class LineList;

    void ChangeSize(int cols, int rows);
    void PrepareCanvas(TGridDrawState state);
    void PaintCell(int col, int row, const TRect& rect, const TRect& clip);
    int RowsFitting(int height) const;
    int ColsFitting(int width) const;
    int ColumnLeft(int col) const;
    int RowTop(int row) const;
    void InvalidateCell(int col, int row);
    void ClampScroll();
    void UpdateScrollBars();
    void Scroll(int bar, WORD request);
    void MakeCurrentVisible();
    bool KeyDown(WPARAM key);
    bool EditorKeyDown(WPARAM key);
    void MouseDown(int x, int y, bool doubleClick);
    void ShowEditor(const std::string& text, bool selectAll);
    void HideEditor(bool writeText);
    void PlaceEditor();

    TGridCells FCells{5, 5};
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FCol = 1;
    int FRow = 1;
    int FTopRow = 1;
    int FLeftCol = 1;
    int FColWidth = 64;
    int FRowHeight = 24;
    bool FDefaultDrawing = true;
    TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    bool FEditing = false;
    bool FUpdatingScrollBars = false;
    std::vector<std::unique_ptr<LineList>> FRowLists, FColLists;
    std::unique_ptr<InplaceEdit> FEditor;  // made at the first edit; a child window of the grid
};

}  // namespace kordalia
