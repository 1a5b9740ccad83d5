/*
 * A table of text cells is stored in a TGridCells and laid out as fixed rows and columns, followed
 * by the scrolled part starting at FTopRow and FLeftCol. Each cell takes a fixed width or height
 * plus a one-pixel line. Setters change the state, then call UpdateScrollBars (which clamps the
 * scroll position), PlaceEditor and Invalidate, so the editor is placed against the clamped
 * position. Keys, clicks and scroll messages come through WndProc to KeyDown, MouseDown and
 * Scroll. Moves go through MoveTo, which asks SelectCell and scrolls the cell into view. An
 * InplaceEdit child, made at the first edit, lies over the current cell; painting binds Canvas to
 * the paint DC for one pass.
 */
#include "platform/win32/string_grid.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace kordalia {

namespace {

// Every cell's stride is its size plus this line, which is drawn to the right of and below the
// cell.
constexpr int kLineWidth = 1;
constexpr TColor kFixedLineColor = clBlack;
constexpr TColor kLineColor = clBtnFace;

}  // namespace

// The edit box laid over the current cell while it is edited. Keys that leave
// the cell (Enter, Escape, up and down, pages, Tab) go to the grid first.
class TStringGrid::InplaceEdit : public TWinControl {
public:
    // The edit starts hidden; PlaceEditor shows it over the current cell once editing begins.
    explicit InplaceEdit(TStringGrid& grid) : TWinControl(&grid, ""), FGrid(grid) {
        SetVisible(false);
        CreateHandle(L"EDIT", ES_AUTOHSCROLL | WS_CLIPSIBLINGS, 0, "");
    }

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case WM_GETDLGCODE:
            // All keys are asked for, so dialog navigation does not take Enter, Escape, Tab or
            // arrows before EditorKeyDown sees them.
            return DefaultHandler(msg, wp, lp) | DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            // Keys the grid handled are swallowed. Left, Right, Home, End and typing stay with the
            // edit control for caret movement and text.
            if (FGrid.EditorKeyDown(wp)) return 0;
            break;
        case WM_CHAR:
            // Their key presses were handled above; a single-line edit would beep.
            if (wp == L'\r' || wp == L'\x1b' || wp == L'\t') return 0;
            break;
        default:
            break;
        }
        return TWinControl::WndProc(msg, wp, lp);
    }

private:
    TStringGrid& FGrid;
};

// A row or column of the cells that repaints the grid when written through.
class TStringGrid::LineList : public TStrings {
public:
    LineList(TStringGrid& grid, bool isRow, int index) : FGrid(grid), FIsRow(isRow), FIndex(index) {}

    int Count() const override { return Line().Count(); }
    const std::string& Strings(int index) const override { return Line().Strings(index); }
    // Writing goes through SetCells, so only that one cell is repainted. In a row list the index
    // is the column.
    void Put(int index, std::string s) override {
        if (FIsRow)
            FGrid.SetCells(index, FIndex, std::move(s));
        else
            FGrid.SetCells(FIndex, index, std::move(s));
    }
    // Add and Clear act on the stored line directly and repaint the whole grid instead of one
    // cell.
    void Add(std::string s) override {
        Line().Add(std::move(s));
        FGrid.Invalidate();
    }
    void Clear() override {
        Line().Clear();
        FGrid.Invalidate();
    }

private:
    // The line is looked up in the grid's storage by FIndex on every call.
    TStrings& Line() const { return FIsRow ? FGrid.FCells.Rows(FIndex) : FGrid.FCells.Cols(FIndex); }

    TStringGrid& FGrid;
    bool FIsRow;
    int FIndex;
};

TStringGrid::TStringGrid(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
    CreateHandle(nullptr, WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE,
                 "");
    // Scroll bars are set only after the window handle exists; UpdateScrollBars does nothing
    // without one.
    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

// Size and cells

void TStringGrid::SetColCount(int count) {
    // Counts below 1 become 1. An unchanged count returns before SizeChanged is called.
    count = std::max(count, 1);
    if (count == ColCount()) return;
    const int oldCols = ColCount(), oldRows = RowCount();
    ChangeSize(count, oldRows);
    SizeChanged(oldCols, oldRows);
}

void TStringGrid::SetRowCount(int count) {
    count = std::max(count, 1);
    if (count == RowCount()) return;
    const int oldCols = ColCount(), oldRows = RowCount();
    ChangeSize(oldCols, count);
    SizeChanged(oldCols, oldRows);
}

void TStringGrid::ChangeSize(int cols, int rows) {
    FCells.SetSize(cols, rows);  // first: a size too large changes nothing
    // An editor on a cell that the new size removed is closed without writing, because that cell
    // is no longer in the storage.
    if (FEditing && (FCol >= cols || FRow >= rows)) HideEditor(false);
    // The cached lists belong to the old size, so they are dropped; references returned by Rows or
    // Cols stop being valid here.
    FRowLists.clear();
    FColLists.clear();
    // At least one non-fixed column stays. With 3 fixed columns shrunk to 2 columns, the fixed
    // count becomes 1.
    FFixedCols = std::min(FFixedCols, cols - 1);
    FFixedRows = std::min(FFixedRows, rows - 1);
    // The current cell is clamped into the new non-fixed area without asking SelectCell.
    FCol = std::clamp(FCol, FFixedCols, cols - 1);
    FRow = std::clamp(FRow, FFixedRows, rows - 1);
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

void TStringGrid::SetFixedCols(int count) {
    // A count equal to ColCount is refused, because one non-fixed column must remain; nothing
    // changes before the throw.
    if (count < 0 || count >= ColCount()) throw Exception("Fixed column count must be less than column count");
    if (count == FFixedCols) return;
    // Editing ends with the text written before the current column can move out of the fixed area.
    HideEditor(true);
    FFixedCols = count;
    // The current column is pushed past the fixed ones: with 3 fixed columns, FCol 1 becomes 3.
    // FLeftCol is raised by ClampScroll inside UpdateScrollBars.
    FCol = std::max(FCol, count);
    UpdateScrollBars();
    MakeCurrentVisible();
    Invalidate();
}

void TStringGrid::SetFixedRows(int count) {
    if (count < 0 || count >= RowCount()) throw Exception("Fixed row count must be less than row count");
    if (count == FFixedRows) return;
    HideEditor(true);
    FFixedRows = count;
    FRow = std::max(FRow, count);
    UpdateScrollBars();
    MakeCurrentVisible();
    Invalidate();
}

void TStringGrid::SetCells(int col, int row, std::string text) {
    FCells.SetCell(col, row, std::move(text));
    InvalidateCell(col, row);
}

TStrings& TStringGrid::Rows(int row) {
    FCells.Rows(row);  // raises for a missing row
    // The vector is sized on the first request after a resize. Each list is made once and reused,
    // so the same reference returns until ChangeSize clears them.
    if (FRowLists.empty()) FRowLists.resize(static_cast<std::size_t>(RowCount()));
    auto& list = FRowLists[static_cast<std::size_t>(row)];
    if (!list) list = std::make_unique<LineList>(*this, true, row);
    return *list;
}

TStrings& TStringGrid::Cols(int col) {
    FCells.Cols(col);
    if (FColLists.empty()) FColLists.resize(static_cast<std::size_t>(ColCount()));
    auto& list = FColLists[static_cast<std::size_t>(col)];
    if (!list) list = std::make_unique<LineList>(*this, false, col);
    return *list;
}

void TStringGrid::SetDefaultColWidth(int width) {
    // A size of at least 1 keeps the stride positive for the divisions in MouseCoord and the
    // fitting counts.
    width = std::max(width, 1);
    if (width == FColWidth) return;
    FColWidth = width;
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int height) {
    height = std::max(height, 1);
    if (height == FRowHeight) return;
    FRowHeight = height;
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

void TStringGrid::SetDefaultDrawing(bool on) {
    if (on == FDefaultDrawing) return;
    FDefaultDrawing = on;
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions options) {
    if (options == FOptions) return;
    FOptions = options;
    // Turning goEditing off closes an open editor and keeps its text.
    if (FEditing && !(options & goEditing)) HideEditor(true);
    Invalidate();
}

// Geometry

int TStringGrid::ColumnLeft(int col) const {
    // A fixed column sits at its own index. A scrolled column sits after the fixed block, shifted
    // by FLeftCol. With width 64 (stride 65), 1 fixed column and FLeftCol 3, column 5 starts at (1
    // + 5 − 3) × 65 = 195. Columns scrolled off to the left give −1.
    const int stride = FColWidth + kLineWidth;
    if (col < FFixedCols) return col * stride;
    if (col < FLeftCol) return -1;
    return (FFixedCols + col - FLeftCol) * stride;
}

int TStringGrid::RowTop(int row) const {
    const int stride = FRowHeight + kLineWidth;
    if (row < FFixedRows) return row * stride;
    if (row < FTopRow) return -1;
    return (FFixedRows + row - FTopRow) * stride;
}

TRect TStringGrid::CellRect(int col, int row) const {
    // The result is empty for a missing cell, a cell scrolled off the left or top, or a cell
    // starting past the client area. A cell only partly shown at the right or bottom comes back
    // whole.
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return {};
    const int left = ColumnLeft(col), top = RowTop(row);
    if (left < 0 || top < 0 || left >= ClientWidth() || top >= ClientHeight()) return {};
    return Bounds(left, top, FColWidth, FRowHeight);
}

TPoint TStringGrid::MouseCoord(int x, int y) const {
    // A pixel maps to a slot by the stride; slots after the fixed ones count from first. With
    // height 24 (stride 25), 1 fixed row and top 4, y = 80 gives slot 3, which is row 4 + 3 − 1 =
    // 6. A line pixel belongs to the cell above it or to its left.
    auto cellAt = [](int pos, int size, int fixed, int first, int count) {
        const int stride = size + kLineWidth;
        if (pos < 0) return -1;
        const int slot = pos / stride;
        const int cell = slot < fixed ? slot : first + slot - fixed;
        return cell < count ? cell : -1;
    };
    // A point past the client area or past the last cell in either direction gives (−1, −1).
    const int col = x < ClientWidth() ? cellAt(x, FColWidth, FFixedCols, FLeftCol, ColCount()) : -1;
    const int row = y < ClientHeight() ? cellAt(y, FRowHeight, FFixedRows, FTopRow, RowCount()) : -1;
    if (col < 0 || row < 0) return {-1, -1};
    return {col, row};
}

int TStringGrid::RowsFitting(int height) const {
    // One line width is added back because the last row needs no line below it. With height 99,
    // row height 24 and 1 fixed row: 99 − 25 + 1 = 75, and 75 / 25 = 3 rows. Without the +1 the
    // count would be 2. At least 1 is returned even when nothing fits.
    const int room = height - FFixedRows * (FRowHeight + kLineWidth) + kLineWidth;
    return std::max(1, room / (FRowHeight + kLineWidth));
}

int TStringGrid::ColsFitting(int width) const {
    const int room = width - FFixedCols * (FColWidth + kLineWidth) + kLineWidth;
    return std::max(1, room / (FColWidth + kLineWidth));
}

int TStringGrid::VisibleRowCount() const { return RowsFitting(ClientHeight()); }
int TStringGrid::VisibleColCount() const { return ColsFitting(ClientWidth()); }

// Scrolling

void TStringGrid::ClampScroll() {
    // This is the last top row at which the final rows still fill the window. With 20 rows, 1
    // fixed and 3 visible, it is 17, showing rows 17 to 19. It is never below the fixed count.
    const int maxTop = std::max(FFixedRows, RowCount() - VisibleRowCount());
    const int maxLeft = std::max(FFixedCols, ColCount() - VisibleColCount());
    const int top = std::clamp(FTopRow, FFixedRows, maxTop);
    const int left = std::clamp(FLeftCol, FFixedCols, maxLeft);
    if (top == FTopRow && left == FLeftCol) return;
    FTopRow = top;
    FLeftCol = left;
    Invalidate();
}

void TStringGrid::UpdateScrollBars() {
    // The flag stops re-entry, as showing or hiding a bar resizes the client area and can send
    // WM_SIZE, whose handler calls this again.
    if (!Handle() || FUpdatingScrollBars) return;
    FUpdatingScrollBars = true;
    // Which bars are needed is decided from the room without any bar, adding
    // a bar only when the cells do not fit beside the bars already needed:
    // deciding from the bars now shown could keep two bars that only need
    // each other.
    const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // The room without any bar is rebuilt by adding back the bars shown now.
    const int width = ClientWidth() + ((style & WS_VSCROLL) ? barWidth : 0);
    const int height = ClientHeight() + ((style & WS_HSCROLL) ? barHeight : 0);
    bool vertical = false, horizontal = false;
    // Each pass decides the horizontal bar from the vertical result of the pass before. The second
    // pass adds a bar needed only because the other bar took its room.
    for (int pass = 0; pass < 2; ++pass) {
        horizontal = ColsFitting(width - (vertical ? barWidth : 0)) < ColCount() - FFixedCols;
        vertical = RowsFitting(height - (horizontal ? barHeight : 0)) < RowCount() - FFixedRows;
    }
    ShowScrollBar(Handle(), SB_VERT, vertical);
    ShowScrollBar(Handle(), SB_HORZ, horizontal);
    // Clamping comes after the bars change, because the visible counts depend on the client area
    // they leave.
    ClampScroll();
    // Scroll units are non-fixed rows: range 0 to RowCount − FFixedRows − 1, page is the visible
    // rows, and position is FTopRow − FFixedRows. Scroll adds FFixedRows back.
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, RowCount() - FFixedRows - 1,
                 static_cast<UINT>(VisibleRowCount()), FTopRow - FFixedRows, 0};
    SetScrollInfo(Handle(), SB_VERT, &v, TRUE);
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, ColCount() - FFixedCols - 1,
                 static_cast<UINT>(VisibleColCount()), FLeftCol - FFixedCols, 0};
    SetScrollInfo(Handle(), SB_HORZ, &h, TRUE);
    FUpdatingScrollBars = false;
}

void TStringGrid::SetTopRow(int row) {
    if (row == FTopRow) return;
    // Any value is stored and then brought into range by ClampScroll; for example −5 becomes
    // FFixedRows.
    FTopRow = row;
    ClampScroll();
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

void TStringGrid::SetLeftCol(int col) {
    if (col == FLeftCol) return;
    FLeftCol = col;
    ClampScroll();
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

void TStringGrid::MakeCurrentVisible() {
    const int rows = VisibleRowCount(), cols = VisibleColCount();
    // The grid scrolls by the least amount. A row above the view becomes the top row; a row below
    // becomes the last visible one. With 3 visible rows, FRow 10 sets the top row to 8.
    if (FRow < FTopRow) SetTopRow(FRow);
    else if (FRow >= FTopRow + rows) SetTopRow(FRow - rows + 1);
    if (FCol < FLeftCol) SetLeftCol(FCol);
    else if (FCol >= FLeftCol + cols) SetLeftCol(FCol - cols + 1);
}

void TStringGrid::Scroll(int bar, WORD request) {
    const bool vertical = bar == SB_VERT;
    const int first = vertical ? FTopRow : FLeftCol;
    const int fixed = vertical ? FFixedRows : FFixedCols;
    const int page = vertical ? VisibleRowCount() : VisibleColCount();
    const int last = (vertical ? RowCount() : ColCount()) - 1;
    // Each request gives a new first index. SetTopRow or SetLeftCol clamps it, so SB_BOTTOM's last
    // index ends at the largest top allowed.
    int to = first;
    switch (request) {
    case SB_LINEUP: to = first - 1; break;
    case SB_LINEDOWN: to = first + 1; break;
    case SB_PAGEUP: to = first - page; break;
    case SB_PAGEDOWN: to = first + page; break;
    case SB_TOP: to = fixed; break;
    case SB_BOTTOM: to = last; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        // The thumb position is read through GetScrollInfo and offset by the fixed count, matching
        // the units set in UpdateScrollBars.
        GetScrollInfo(Handle(), bar, &info);
        to = fixed + info.nTrackPos;
        break;
    }
    // Requests such as SB_ENDSCROLL change nothing.
    default: return;
    }
    if (vertical)
        SetTopRow(to);
    else
        SetLeftCol(to);
}

// Moving the current cell

bool TStringGrid::MoveTo(int col, int row) {
    // The range check comes first, so a bad index leaves the editor and its text untouched.
    if (col < FFixedCols || col >= ColCount() || row < FFixedRows || row >= RowCount())
        throw Exception("Grid index out of range");
    // The text is stored before SelectCell runs, so the handler sees it. It is stored even when
    // the move is refused, and the editor then stays open.
    if (FEditing) FCells.SetCell(FCol, FRow, FEditor->Caption());
    if (!SelectCell(col, row)) return false;
    // A click on the current cell still asks SelectCell, then returns without closing the editor.
    if (col == FCol && row == FRow) return true;
    // The editor closes without writing, because its text was stored above.
    if (FEditing) HideEditor(false);
    InvalidateCell(FCol, FRow);
    FCol = col;
    FRow = row;
    InvalidateCell(FCol, FRow);
    MakeCurrentVisible();
    return true;
}

bool TStringGrid::SelectCell(int col, int row) {
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(*this, col, row, canSelect);
    return canSelect;
}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
    (void)oldColCount;
    (void)oldRowCount;
}

bool TStringGrid::KeyDown(WPARAM key) {
    // GetKeyState is negative while the key is held.
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    int col = FCol, row = FRow;
    const int page = VisibleRowCount();
    switch (key) {
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_HOME:
        col = FFixedCols;
        if (ctrl) row = FFixedRows;
        break;
    case VK_END:
        col = ColCount() - 1;
        if (ctrl) row = RowCount() - 1;
        break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    // Tab wraps across rows. With 5 columns and 1 fixed, Tab at (4, 2) goes to (1, 3) and
    // Shift+Tab at (1, 3) returns to (4, 2). At the first or last cell the clamp below keeps the
    // cell in place.
    case VK_TAB:
        if (!(FOptions & goTabs)) return false;
        col += shift ? -1 : 1;
        if (col >= ColCount() && row + 1 < RowCount()) {
            col = FFixedCols;
            ++row;
        } else if (col < FFixedCols && row > FFixedRows) {
            col = ColCount() - 1;
            --row;
        }
        break;
    case VK_F2:
        // F2 counts as handled even when editing is not allowed or already open.
        if ((FOptions & goEditing) && !FEditing) ShowEditor(Cells(FCol, FRow), true);
        return true;
    default:
        return false;
    }
    // Moves past an edge are clamped; an arrow key at the edge then changes nothing but is still
    // reported as handled.
    col = std::clamp(col, FFixedCols, ColCount() - 1);
    row = std::clamp(row, FFixedRows, RowCount() - 1);
    if (col == FCol && row == FRow) return true;
    const int oldRow = FRow, oldTop = FTopRow;
    // A page key turns the page: the rows shown move with the cursor.
    if (MoveTo(col, row) && (key == VK_PRIOR || key == VK_NEXT)) {
        // The top row moves by as many rows as the cursor did. With top 5, row 6 and 4 visible
        // rows, PgDn goes to row 10 and top 9, limited to the last full page. MakeCurrentVisible
        // then corrects any case the clamp left the cursor out of view.
        SetTopRow(std::clamp(oldTop + FRow - oldRow, FFixedRows, std::max(FFixedRows, RowCount() - page)));
        MakeCurrentVisible();
    }
    return true;
}

void TStringGrid::MouseDown(int x, int y, bool doubleClick) {
    // The grid takes the focus first, so keys after the click come to it.
    if (!Focused()) SetFocus();
    const TPoint cell = MouseCoord(x, y);
    // Clicks on fixed cells or outside the cells do not move the cursor.
    if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
        // A double click opens the editor with the whole text selected, only after the move
        // succeeded.
        if (MoveTo(cell.X, cell.Y) && doubleClick && (FOptions & goEditing) && !FEditing)
            ShowEditor(Cells(FCol, FRow), true);
    }
    // A refused move leaves the text being edited open for correction.
    if (FEditing) ::SetFocus(FEditor->Handle());
}

// The in-place editor

HWND TStringGrid::EditorHandle() const noexcept { return FEditor ? FEditor->Handle() : nullptr; }

void TStringGrid::SetEditorMode(bool on) {
    if (on == FEditing) return;
    if (on) {
        if (FOptions & goEditing) ShowEditor(Cells(FCol, FRow), true);
    } else {
        HideEditor(true);
    }
}

void TStringGrid::ShowEditor(const std::string& text, bool selectAll) {
    if (!FEditor) FEditor = std::make_unique<InplaceEdit>(*this);
    // The cell is scrolled into view first, so the CellRect used by PlaceEditor is not empty.
    MakeCurrentVisible();
    FEditor->Font.Assign(Font);
    FEditor->SetCaption(text);
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(FEditor->Handle()));
    // Either everything is selected, or the caret sits at the end with nothing selected; typing
    // starts from empty text this way.
    SendMessageW(FEditor->Handle(), EM_SETSEL, selectAll ? 0 : end, static_cast<LPARAM>(end));
    // The flag is set before PlaceEditor, which does nothing while it is false.
    FEditing = true;
    PlaceEditor();
    ::SetFocus(FEditor->Handle());
    InvalidateCell(FCol, FRow);
}

void TStringGrid::HideEditor(bool writeText) {
    if (!FEditing) return;
    FEditing = false;
    // Focus is checked before the edit is hidden, as hiding the focused window moves the focus
    // away.
    const bool hadFocus = GetFocus() == FEditor->Handle();
    if (writeText) FCells.SetCell(FCol, FRow, FEditor->Caption());
    FEditor->Hide();
    // Focus returns to the grid only if the editor had it, so focus taken elsewhere by a click is
    // left alone.
    if (hadFocus) SetFocus();
    InvalidateCell(FCol, FRow);
}

void TStringGrid::PlaceEditor() {
    if (!FEditing) return;
    const TRect r = CellRect(FCol, FRow);
    // While its cell is scrolled out, the editor is hidden but editing goes on; a later
    // PlaceEditor shows it again.
    if (r.IsEmpty()) {
        FEditor->Hide();
        return;
    }
    FEditor->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    FEditor->Show();
}

bool TStringGrid::EditorKeyDown(WPARAM key) {
    switch (key) {
    // Enter keeps the text, Escape drops it; both leave the current cell where it is.
    case VK_RETURN: HideEditor(true); return true;
    case VK_ESCAPE: HideEditor(false); return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    // These keys go through KeyDown, whose MoveTo stores the edited text before moving.
    case VK_TAB: return KeyDown(key);
    default: return false;
    }
}

// Painting

void TStringGrid::InvalidateCell(int col, int row) {
    const TRect r = CellRect(col, row);
    if (r.IsEmpty() || !Handle()) return;
    // The rectangle is widened by the line width so the cell's right and bottom lines repaint too.
    // No erase is asked, since PaintCell fills the whole cell.
    const RECT rc{r.Left, r.Top, r.Right + kLineWidth, r.Bottom + kLineWidth};
    InvalidateRect(Handle(), &rc, FALSE);
}

void TStringGrid::PrepareCanvas(TGridDrawState state) {
    TColor brush = Color(), text = Font.Color();
    if (state & gdFixed) {
        brush = clBtnFace;
    } else if (state & gdSelected) {
        brush = clHighlight;
        text = clHighlightText;
    }
    Canvas.Brush.Color = brush;
    Canvas.Brush.Style = TBrushStyle::bsSolid;
    Canvas.Font.SetColor(text);
}

void TStringGrid::PaintCell(int col, int row, const TRect& rect, const TRect& clip) {
    const TRect withLines{rect.Left, rect.Top, rect.Right + kLineWidth, rect.Bottom + kLineWidth};
    // Cells whose area, lines included, lies outside the clip rectangle are skipped.
    if (withLines.Right <= clip.Left || withLines.Left >= clip.Right || withLines.Bottom <= clip.Top ||
        withLines.Top >= clip.Bottom)
        return;
    const bool fixed = col < FFixedCols || row < FFixedRows;
    const bool current = !fixed && col == FCol && row == FRow;
    // The cell keeps its focused look while its editor has the focus.
    const bool focused = current && (Focused() || (FEditor && GetFocus() == FEditor->Handle()));
    const TGridDrawState state = (fixed ? gdFixed : 0u) | (current ? gdSelected : 0u) | (focused ? gdFocused : 0u);

    {
        const TSavedDC saved(Canvas.Handle());
        PrepareCanvas(state);
        DrawCell(col, row, rect, state);
    }

    HDC dc = Canvas.Handle();
    if (FDefaultDrawing && fixed) {
        TRect edge = rect;
        Canvas.Frame3D(edge, clBtnHighlight, clBtnShadow, 1);
    }
    // No focus rectangle is drawn while editing, as the editor covers the cell.
    if (FDefaultDrawing && focused && !FEditing) {
        const RECT rc{rect.Left, rect.Top, rect.Right, rect.Bottom};
        DrawFocusRect(dc, &rc);
    }
    // The line pixels right of and below the cell take the line colour when the option is on;
    // otherwise they take the background, so no gap is left unpainted.
    const bool vertical = FOptions & (fixed ? goFixedVertLine : goVertLine);
    const bool horizontal = FOptions & (fixed ? goFixedHorzLine : goHorzLine);
    const TColor line = fixed ? kFixedLineColor : kLineColor;
    const TColor gap = fixed ? clBtnFace : Color();
    Canvas.Brush.Color = vertical ? line : gap;
    Canvas.FillRect({rect.Right, rect.Top, withLines.Right, withLines.Bottom});
    Canvas.Brush.Color = horizontal ? line : gap;
    Canvas.FillRect({rect.Left, rect.Bottom, rect.Right, withLines.Bottom});
}

void TStringGrid::PaintWindow(TCanvas& canvas) {
    HDC dc = canvas.Handle();
    Canvas.SetHandle(dc);
    // The grid's canvas lets go of the device context however painting ends.
    struct Unbind {
        TCanvas& c;
        ~Unbind() { c.SetHandle(nullptr); }
    } unbind{Canvas};
    Canvas.Font.Assign(Font);
    const TRect clip = Canvas.ClipRect();
    const int width = ClientWidth(), height = ClientHeight();
    int right = 0, bottom = 0;
    auto eachRow = [&](auto paintRow) {
        // Fixed rows are painted first, then scrolled rows from FTopRow until one starts past the
        // client height; a partly shown last row is painted.
        for (int r = 0; r < FFixedRows; ++r) paintRow(r);
        for (int r = FTopRow; r < RowCount() && RowTop(r) < height; ++r) paintRow(r);
    };
    eachRow([&](int row) {
        const auto paintCol = [&](int col) {
            const TRect rect = Bounds(ColumnLeft(col), RowTop(row), FColWidth, FRowHeight);
            PaintCell(col, row, rect, clip);
            // The painted extent, lines included, marks where the background fill below begins.
            right = std::max(right, rect.Right + kLineWidth);
            bottom = std::max(bottom, rect.Bottom + kLineWidth);
        };
        for (int c = 0; c < FFixedCols; ++c) paintCol(c);
        for (int c = FLeftCol; c < ColCount() && ColumnLeft(c) < width; ++c) paintCol(c);
    });
    // The window beyond the last column and row.
    Canvas.Brush.Color = Color();
    Canvas.Brush.Style = TBrushStyle::bsSolid;
    // The strip right of the last column covers the full height; the strip under the last row
    // covers only up to that column.
    Canvas.FillRect({right, 0, width, height});
    Canvas.FillRect({0, bottom, right, height});
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    if (FDefaultDrawing)
        Canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row), ETO_CLIPPED | ETO_OPAQUE);
    // The handler runs after the default text, so it can draw over it.
    if (OnDrawCell) OnDrawCell(*this, col, row, rect, state);
}

void TStringGrid::FontChanged() {
    // The editor's font follows the grid's font.
    if (FEditor) FEditor->Font.Assign(Font);
    TWinControl::FontChanged();
}

// Messages

LRESULT TStringGrid::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_GETDLGCODE:
        // Tab is asked for only with goTabs; otherwise it stays with the dialog and moves the
        // focus between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | ((FOptions & goTabs) ? DLGC_WANTTAB : 0);
    case WM_KEYDOWN:
        if (KeyDown(wp)) return 0;
        break;
    case WM_CHAR:
        // Typing starts editing with the character typed in place of the cell's text.
        if ((FOptions & goEditing) && wp >= L' ' && wp != 0x7F) {
            if (!FEditing) ShowEditor("", false);
            SendMessageW(FEditor->Handle(), WM_CHAR, wp, lp);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The coordinates go through short so that they keep their sign.
        MouseDown(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // Only messages from the window's own bars carry a zero lParam; messages from scroll bar
        // controls carry their handle.
        if (lp == 0) {
            Scroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp));
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The current cell repaints, so its focused look follows the focus.
        InvalidateCell(FCol, FRow);
        break;
    case WM_SIZE: {
        // The base handles the resize first, so the client size is already new when the bars and
        // the editor are updated.
        const LRESULT result = TWinControl::WndProc(msg, wp, lp);
        UpdateScrollBars();
        PlaceEditor();
        return result;
    }
    default:
        break;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

}  // namespace kordalia
