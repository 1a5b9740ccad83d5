// The titled grid in a real window: keys and clicks arrive as window
// messages, colours are read back from the window, and a refused move shows
// its message in the real error box.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/title_grid.h"
#include "messages/message.h"
#include "platform/exceptions.h"
#include "platform/win32/application.h"
#include "platform/win32/screenshot.h"
#include "tests/support/message_box_watch.h"

using namespace kordalia;

namespace {

// Cells are 64 × 24 pixels with a grid line after each; nothing scrolled.
constexpr int kColStride = 65;
// Rows are 24 pixels plus one grid line. With nothing scrolled, SlotCenter(2, 1) is {2*65+32,
// 1*25+12} = {162, 37}, the middle of the cell rectangle {130, 25, 194, 49}.
constexpr int kRowStride = 25;

// The middle of the cell shown in the given column and row slot of the window.
POINT SlotCenter(int colSlot, int rowSlot) { return {colSlot * kColStride + 32, rowSlot * kRowStride + 12}; }

// Handles the messages waiting in the queue, such as paints and size changes, so a check that
// follows sees their effect.
void Pump() { Application().ProcessMessages(); }

void PressKey(HWND window, WPARAM key) {
    // The key-down lParam holds a repeat count of 1 in the low word and the key's scan code from
    // bit 16. The key-up adds bits 30 and 31, previous state down and key released. SendMessageW
    // is synchronous, so the grid has handled both messages before PressKey returns.
    const LPARAM down = 1 | static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
    SendMessageW(window, WM_KEYDOWN, key, down);
    SendMessageW(window, WM_KEYUP, key, down | static_cast<LPARAM>(0xC0000000u));
}

// Types into the current cell: the first character opens the editor, which takes the others.
void TypeIntoCell(const TStringGrid& grid, const std::wstring& text) {
    // Only the first character can go to the grid, because EditorHandle exists only after that
    // character has opened the editor. Each WM_CHAR carries a repeat count of 1.
    for (std::size_t i = 0; i < text.size(); ++i)
        SendMessageW(i == 0 ? grid.Handle() : grid.EditorHandle(), WM_CHAR, text[i], 1);
}

// MAKELPARAM puts x in the low word and y in the high word, in the window's client coordinates.
// The button-up carries no MK_LBUTTON because the button is no longer held.
void ClickAt(HWND window, POINT p) {
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// Reads what is on the window's surface right now, so a test can tell a repainted cell from one
// still showing its old colour. Each GetDC is paired with ReleaseDC.
COLORREF PixelAt(HWND window, POINT p) {
    HDC dc = GetDC(window);
    const COLORREF pixel = GetPixel(dc, p.x, p.y);
    ReleaseDC(window, dc);
    return pixel;
}

// Cells takes the column first, so this reads column 0 of every row: the corner and the row
// titles.
std::vector<std::string> Column0(const TStringGrid& grid) {
    std::vector<std::string> column;
    for (int r = 0; r < grid.RowCount(); ++r) column.push_back(grid.Cells(0, r));
    return column;
}

// Reads row 0 of every column: the corner and the column titles.
std::vector<std::string> Row0(const TStringGrid& grid) {
    std::vector<std::string> row;
    for (int c = 0; c < grid.ColCount(); ++c) row.push_back(grid.Cells(c, 0));
    return row;
}

TStringList ListOf(const std::vector<std::string>& lines) {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    return list;
}

// Collects what the standard exception report would show, for the test's life.
class ReportCapture {
public:
    // The installed report function captures this object, so while it is installed each report is
    // appended to Messages instead of being shown. The function it replaced is kept for the
    // destructor.
    ReportCapture() {
        FPrevious = SetExceptionReport([this](const std::string& message) { Messages.push_back(message); });
    }
    // Puts the previous report function back, so reports after this object's scope go where they
    // went before.
    ~ReportCapture() { SetExceptionReport(std::move(FPrevious)); }
    std::vector<std::string> Messages;

private:
    ExceptionReport FPrevious;
};

// The fixture: one shown form for every test (Wine without a window manager
// is slow to take a shown top-level window down), a new grid per test.

class TitleGridTest : public ::testing::Test {
protected:
    // Runs once for the suite. If the form cannot be created, Form stays null and each test's
    // SetUp assertion fails with the hint about a display.
    static void SetUpTestSuite() {
        try {
            Form = std::make_unique<TForm>("GridTestForm");
        } catch (const Exception&) {
            return;  // no display: every test fails in SetUp
        }
        Form->SetCaption("Titled grid");
        Form->SetBounds(40, 40, 100, 100);
        // Follows SetBounds, so the client area ends up 480 × 300 while the form keeps its
        // position of 40, 40.
        Form->SetClientSize(480, 300);
        Form->ShowForm();
        // Lets the shown form handle its first messages before any grid is placed on it.
        Pump();
    }
    static void TearDownTestSuite() { Form.reset(); }

    // ASSERT_TRUE in SetUp stops the test before the body runs when there is no form. Otherwise
    // each test gets its own fresh grid.
    void SetUp() override {
        ASSERT_TRUE(Form) << "the grid tests need a display (run them under Xvfb)";
        Grid = NewGrid();
    }
    // The grid is destroyed first, and the messages caused by removing its window are handled
    // before the next test creates one.
    void TearDown() override {
        Grid.reset();
        Pump();
    }

    // A 5 × 5 grid whose cells all fit without scroll bars.
    static std::unique_ptr<TTitleGrid> NewGrid() {
        // 340 × 140 outside leaves a 336 × 136 client area. Five columns need 5*65 = 325 pixels
        // and five rows need 5*25 = 125, so everything fits without bars. The Pump lets creation
        // and sizing finish first.
        auto grid = std::make_unique<TTitleGrid>(Form.get(), "Grid");
        grid->SetBounds(8, 8, 340, 140);
        Pump();
        return grid;
    }

    // Shared by every test and by the derived fixture; only the suite setup and teardown create or
    // destroy it.
    static inline std::unique_ptr<TForm> Form;
    std::unique_ptr<TTitleGrid> Grid;
};

// MarkCol of -1 means no column is marked, so nothing is marked even though MarkRow is 0. Col and
// Row start on the first cell after the fixed column and row.
TEST_F(TitleGridTest, ANewGridHasTheStringGridDefaultsAndNothingMarked) {
    const TTitleGrid& g = *Grid;
    EXPECT_EQ(g.MarkCol, -1);
    EXPECT_EQ(g.MarkRow, 0);
    EXPECT_EQ(g.MarkColor(), 255);
    EXPECT_FALSE(g.AutoNumerate());
    EXPECT_EQ(g.TargetCol, 0);
    EXPECT_EQ(g.TargetRow, 0);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 24);
    EXPECT_TRUE(g.DefaultDrawing());
    EXPECT_EQ(&TTitleGrid::ClassType(), &classes::TTitleGrid);
}

// Numbering writes " n" (a space, then the row index) into column 0 for every row from FixedRows
// on, over any title there. With 2 fixed rows, row 1 keeps "Head" and numbering starts at " 2".
TEST_F(TitleGridTest, AutoNumerateNumbersTheRowsFromFixedRowsOn) {
    const struct {
        int fixedRows;
        std::vector<std::string> column0;
    } cases[] = {
        {1, {"No", " 1", " 2", " 3", " 4"}},
        {2, {"No", "Head", " 2", " 3", " 4"}},
    };
    for (const auto& c : cases) {
        auto grid = NewGrid();
        grid->SetRowTitle(ListOf({"No", "Head", "r2", "r3", "r4"}));
        grid->SetFixedRows(c.fixedRows);
        grid->SetAutoNumerate(true);
        EXPECT_EQ(Column0(*grid), c.column0) << "fixed rows " << c.fixedRows;
    }
}

// In the first case the titles r1..r4 are written after numbering was turned on, and turning it
// off still empties them. So the off switch clears column 0 from FixedRows on whatever text is
// there, but only when numbering was on. The corner "No" is never touched.
TEST_F(TitleGridTest, TurningAutoNumerateOffEmptiesColumn0FromFixedRowsOn) {
    const struct {
        const char* what;
        bool numberedBefore;
        std::vector<std::string> column0;
    } cases[] = {
        {"on, then off", true, {"No", "", "", "", ""}},
        {"off while already off changes nothing", false, {"No", "r1", "r2", "r3", "r4"}},
    };
    for (const auto& c : cases) {
        auto grid = NewGrid();
        grid->SetAutoNumerate(c.numberedBefore);
        grid->SetRowTitle(ListOf({"No", "r1", "r2", "r3", "r4"}));
        grid->SetAutoNumerate(false);
        EXPECT_EQ(Column0(*grid), c.column0) << c.what;
    }
}

// Shows that OnChangeSize fires once per real change and sees column 0 after numbering has run.
// Growing 5 rows to 8 numbers only rows 5..7 and leaves r1..r4. A column change or a shrink
// numbers nothing. Setting a count to its current value raises no event.
TEST_F(TitleGridTest, ANewSizeNumbersOnlyTheNewRowsThenReportsTheSize) {
    const struct {
        const char* what;
        bool numbering;
        int rowsBefore, colsAfter, rowsAfter;
        std::vector<std::string> column0;  // as OnChangeSize sees it
    } cases[] = {
        {"5 rows to 8, numbering", true, 5, 5, 8, {"No", "r1", "r2", "r3", "r4", " 5", " 6", " 7"}},
        {"8 rows to 3, numbering", true, 8, 5, 3, {"No", "r1", "r2"}},
        {"5 rows to 8, no numbering", false, 5, 5, 8, {"No", "r1", "r2", "r3", "r4", "", "", ""}},
        {"5 columns to 7, numbering", true, 5, 7, 5, {"No", "r1", "r2", "r3", "r4"}},
    };
    for (const auto& c : cases) {
        auto grid = NewGrid();
        grid->SetRowCount(c.rowsBefore);
        grid->SetAutoNumerate(c.numbering);
        // Titles over the numbers show which rows numbering writes again.
        grid->SetRowTitle(ListOf({"No", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}));
        grid->SetRowCount(c.rowsBefore);
        std::vector<std::vector<std::string>> seen;
        grid->OnChangeSize = [&seen](TTitleGrid& sender) { seen.push_back(Column0(sender)); };

        // In the row cases this count is unchanged and must not raise an event. In the column case
        // the row count is the unchanged one, so exactly one event is expected either way.
        grid->SetColCount(c.colsAfter);
        grid->SetRowCount(c.rowsAfter);

        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_EQ(seen[0], c.column0) << c.what;
        EXPECT_EQ(grid->ColCount(), c.colsAfter) << c.what;
        EXPECT_EQ(grid->RowCount(), c.rowsAfter) << c.what;
    }
}

// More titles than columns or rows grow the grid to the title count and raise one size event.
// Fewer titles overwrite only the first cells and keep the rest, here "old3" and "old4", with no
// event.
TEST_F(TitleGridTest, WritingTitlesGrowsTheGridAndKeepsTheCellsBeyond) {
    const struct {
        const char* what;
        bool columnTitles;
        std::vector<std::string> titles;
        int countAfter;
        std::vector<std::string> lineAfter;
        int sizeEvents;
    } cases[] = {
        {"7 column titles on 5 columns", true, {"A", "B", "C", "D", "E", "F", "G"}, 7,
         {"A", "B", "C", "D", "E", "F", "G"}, 1},
        {"3 column titles on 5 columns", true, {"A", "B", "C"}, 5, {"A", "B", "C", "old3", "old4"}, 0},
        {"7 row titles on 5 rows", false, {"A", "B", "C", "D", "E", "F", "G"}, 7,
         {"A", "B", "C", "D", "E", "F", "G"}, 1},
        {"3 row titles on 5 rows", false, {"A", "B", "C"}, 5, {"A", "B", "C", "old3", "old4"}, 0},
    };
    for (const auto& c : cases) {
        auto grid = NewGrid();
        for (int i = 0; i < 5; ++i) {
            if (c.columnTitles)
                grid->SetCells(i, 0, "old" + std::to_string(i));
            else
                grid->SetCells(0, i, "old" + std::to_string(i));
        }
        int sizeEvents = 0;
        grid->OnChangeSize = [&sizeEvents](TTitleGrid&) { ++sizeEvents; };

        if (c.columnTitles)
            grid->SetColTitle(ListOf(c.titles));
        else
            grid->SetRowTitle(ListOf(c.titles));

        EXPECT_EQ(c.columnTitles ? grid->ColCount() : grid->RowCount(), c.countAfter) << c.what;
        EXPECT_EQ(c.columnTitles ? Row0(*grid) : Column0(*grid), c.lineAfter) << c.what;
        EXPECT_EQ(sizeEvents, c.sizeEvents) << c.what;
    }
}

// ColTitle and RowTitle return lists tied to row 0 and column 0. Put writes into the cell, a cell
// written directly shows up in Strings, and Count follows the grid's size. Rows(0) is one more
// view of the same row.
TEST_F(TitleGridTest, TitlesReadAsLiveListsOfRow0AndColumn0) {
    TStrings& columnTitles = Grid->ColTitle();
    TStrings& rowTitles = Grid->RowTitle();
    Grid->SetCells(2, 0, "Score");
    columnTitles.Put(1, "Player");
    rowTitles.Put(3, "Third");

    EXPECT_EQ(columnTitles.Count(), 5);
    EXPECT_EQ(columnTitles.Strings(2), "Score");
    EXPECT_EQ(Grid->Cells(1, 0), "Player");
    EXPECT_EQ(Grid->Cells(0, 3), "Third");
    EXPECT_EQ(Grid->Rows(0).Strings(1), "Player");
}

// Moving from (1, 1) to (2, 1) when the move is refused: by the validate
// handler, or by the select-cell handler's answer or failure.
TEST_F(TitleGridTest, ARefusedMoveKeepsTheCursorAndReportsWhy) {
    // The validate handler runs once, for the old cell (1, 1) with its text. TargetCol and
    // TargetRow already name the destination (2, 1) during that call and go back to (1, 1) after
    // the refusal. In both select-cell cases validation succeeds first, so it is still recorded
    // once. A select-cell "no" refuses silently, while any thrown Exception is reported with its
    // message.
    enum class Move { Key, Click, ClickWhileTyping };
    enum class Refusal { ValidateRaises, SelectSaysNo, SelectRaises };
    const struct {
        const char* what;
        Move move;
        Refusal refusal;
        std::vector<std::string> reports;
    } cases[] = {
        {"right arrow, validate handler raises", Move::Key, Refusal::ValidateRaises, {"Score must be a number"}},
        {"click, validate handler raises", Move::Click, Refusal::ValidateRaises, {"Score must be a number"}},
        {"click while typing, validate handler raises", Move::ClickWhileTyping, Refusal::ValidateRaises,
         {"Score must be a number"}},
        {"right arrow, select-cell handler says no", Move::Key, Refusal::SelectSaysNo, {}},
        {"click, select-cell handler raises", Move::Click, Refusal::SelectRaises, {"Not this cell"}},
    };
    for (const auto& c : cases) {
        auto grid = NewGrid();
        // goEditing is needed for typing to open the editor in the ClickWhileTyping case. The
        // other moves set the cell text directly.
        grid->SetOptions(grid->Options() | goEditing);
        struct Call {
            int col, row;
            std::string text;
            int targetCol, targetRow;
        };
        std::vector<Call> validated;
        // TargetCol and TargetRow are read during the call, since after a refusal they no longer
        // show the attempted destination.
        grid->OnValidateText = [&](TTitleGrid& sender, int col, int row, std::string& text) {
            validated.push_back({col, row, text, sender.TargetCol, sender.TargetRow});
            if (c.refusal == Refusal::ValidateRaises) throw Exception("Score must be a number");
        };
        grid->OnSelectCell = [&](TStringGrid&, int, int, bool& canSelect) {
            if (c.refusal == Refusal::SelectRaises) throw Exception("Not this cell");
            if (c.refusal == Refusal::SelectSaysNo) canSelect = false;
        };
        // Created after the handlers and destroyed at the end of each iteration, so every case
        // collects only its own reports and no error box appears.
        ReportCapture report;

        if (c.move == Move::ClickWhileTyping)
            TypeIntoCell(*grid, L"abc");
        else
            grid->SetCells(1, 1, "abc");
        if (c.move == Move::Key)
            PressKey(grid->Handle(), VK_RIGHT);
        else
            ClickAt(grid->Handle(), SlotCenter(2, 1));
        Pump();

        EXPECT_EQ(report.Messages, c.reports) << c.what;
        EXPECT_EQ(grid->Col(), 1) << c.what;
        EXPECT_EQ(grid->Row(), 1) << c.what;
        EXPECT_EQ(grid->TargetCol, 1) << c.what;
        EXPECT_EQ(grid->TargetRow, 1) << c.what;
        EXPECT_EQ(grid->Cells(1, 1), "abc") << c.what;
        ASSERT_EQ(validated.size(), 1u) << c.what;
        EXPECT_EQ(validated[0].col, 1) << c.what;
        EXPECT_EQ(validated[0].row, 1) << c.what;
        EXPECT_EQ(validated[0].text, "abc") << c.what;
        EXPECT_EQ(validated[0].targetCol, 2) << c.what;
        EXPECT_EQ(validated[0].targetRow, 1) << c.what;
        // The editor opened by typing stays open after a refused click. The other moves never
        // opened it.
        EXPECT_EQ(grid->EditorMode(), c.move == Move::ClickWhileTyping) << c.what;
    }
}

TEST_F(TitleGridTest, ARefusedMoveShowsTheHandlersMessageInTheErrorBox) {
    // An empty report function makes the failure go to the error box this test looks for. The
    // previous function is restored after the box has been dismissed.
    const ExceptionReport previous = SetExceptionReport({});
    Grid->SetCells(1, 1, "x");
    Grid->OnValidateText = [](TTitleGrid&, int, int, std::string&) { throw Exception("Score must be a number"); };
    std::atomic<bool> returned{false};
    test::SeenBox seen;
    // SendMessageW does not return while the modal box is up, so a second thread watches this
    // thread for the box and presses OK. Setting returned after PressKey comes back tells the
    // helper it can stop waiting.
    std::thread helper([&, thread = GetCurrentThreadId()] { seen = test::PressWhenShown(thread, IDOK, returned); });
    PressKey(Grid->Handle(), VK_RIGHT);
    returned = true;
    helper.join();
    SetExceptionReport(previous);
    Pump();

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.message, L"Score must be a number");
    EXPECT_EQ(seen.caption, L"grid_tests");
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_EQ(Grid->TargetCol, 1);
    EXPECT_EQ(Grid->TargetRow, 1);
}

// text is passed by non-const reference, but what the handler writes into it is dropped. The cell
// keeps what was typed, the move to (2, 1) goes ahead, and the editor closes.
TEST_F(TitleGridTest, TheValidateHandlersChangesToItsTextDoNotReachTheCell) {
    Grid->SetOptions(Grid->Options() | goEditing);
    std::string seen;
    Grid->OnValidateText = [&seen](TTitleGrid&, int, int, std::string& text) {
        seen = text;
        text = "changed";
    };
    TypeIntoCell(*Grid, L"42");
    ClickAt(Grid->Handle(), SlotCenter(2, 1));
    Pump();

    EXPECT_EQ(seen, "42");
    EXPECT_EQ(Grid->Cells(1, 1), "42");
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_FALSE(Grid->EditorMode());
}

// A click on the cell already under the cursor still goes to OnSelectCell with (1, 1), but no
// validation runs and the target stays put. Each POINT here holds a column in x and a row in y.
TEST_F(TitleGridTest, ClickingTheCurrentCellAsksSelectCellButValidatesNothing) {
    int validations = 0;
    std::vector<POINT> asked;
    Grid->OnValidateText = [&validations](TTitleGrid&, int, int, std::string&) { ++validations; };
    Grid->OnSelectCell = [&asked](TStringGrid&, int col, int row, bool&) { asked.push_back({col, row}); };
    ClickAt(Grid->Handle(), SlotCenter(1, 1));
    Pump();

    EXPECT_EQ(validations, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, 1);
    EXPECT_EQ(asked[0].y, 1);
    EXPECT_EQ(Grid->TargetCol, 1);
    EXPECT_EQ(Grid->TargetRow, 1);
}

// MarkCol and MarkRow are plain fields, so setting them repaints nothing. The mark wins over the
// cursor: the marked cell under the cursor is still painted lime. Each case is checked after a
// whole-grid repaint and again after repainting only a small area inside the cell.
TEST_F(TitleGridTest, CellsArePaintedInTheColourOfTheirKindAndTheMarkedCellInMarkColor) {
    const struct {
        const char* what;
        POINT cursor, cell;
        TColor colour;
    } cases[] = {
        {"marked cell", {1, 1}, {2, 3}, clLime},
        {"marked cell under the cursor", {2, 3}, {2, 3}, clLime},
        {"current cell", {1, 1}, {1, 1}, clHighlight},
        {"plain cell", {1, 1}, {3, 2}, clWindow},
        {"fixed cell", {1, 1}, {0, 2}, clBtnFace},
    };
    Grid->MarkCol = 2;
    Grid->MarkRow = 3;
    Grid->SetMarkColor(clLime);
    for (const auto& c : cases) {
        ASSERT_TRUE(Grid->MoveTo(c.cursor.x, c.cursor.y)) << c.what;
        const POINT p = SlotCenter(c.cell.x, c.cell.y);
        Grid->Repaint();
        EXPECT_EQ(PixelAt(Grid->Handle(), p), ColorToRGB(c.colour)) << c.what << ", whole grid painted";
        // A 2 × 2 pixel area around the centre. Invalidating it without erasing and calling Update
        // repaints only the cell that contains it.
        const RECT cellOnly{p.x - 1, p.y - 1, p.x + 1, p.y + 1};
        InvalidateRect(Grid->Handle(), &cellOnly, FALSE);
        Grid->Update();
        EXPECT_EQ(PixelAt(Grid->Handle(), p), ColorToRGB(c.colour)) << c.what << ", one cell painted";
    }

    // Changing the mark colour does not repaint either, so the old lime stays until the next
    // paint.
    Grid->SetMarkColor(clYellow);
    EXPECT_EQ(PixelAt(Grid->Handle(), SlotCenter(2, 3)), ColorToRGB(clLime)) << "before the next paint";
    Grid->Repaint();
    EXPECT_EQ(PixelAt(Grid->Handle(), SlotCenter(2, 3)), ColorToRGB(clYellow)) << "at the next paint";
}

// OnDrawCell is called for all 25 cells on each repaint, with the cell's state and the canvas
// brush and font already chosen for it, whether or not default drawing is on. Column 3's rectangle
// runs from 3*65 = 195 to 195+64 = 259; row 4's from 4*25 = 100 to 124.
TEST_F(TitleGridTest, EveryVisibleCellIsDrawnWithItsStateAndTheCanvasSetForIt) {
    struct Drawn {
        TGridDrawState state;
        TColor brush, font;
        TRect rect;
    };
    std::map<std::pair<int, int>, Drawn> drawn;
    Grid->OnDrawCell = [&drawn](TStringGrid& sender, int col, int row, const TRect& rect, TGridDrawState state) {
        drawn[{col, row}] = {state, sender.Canvas.Brush.Color, sender.Canvas.Font.Color(), rect};
    };
    // gdFocused is set only while the grid has the keyboard focus, so the test stops here if the
    // focus did not arrive.
    Grid->SetFocus();
    ASSERT_EQ(GetFocus(), Grid->Handle());
    const struct {
        const char* what;
        bool defaultDrawing;
        int col, row;
        TGridDrawState state;
        TColor brush, font;
        TRect rect;
    } cases[] = {
        {"corner", true, 0, 0, gdFixed, clBtnFace, clWindowText, {0, 0, 64, 24}},
        {"column title", true, 3, 0, gdFixed, clBtnFace, clWindowText, {195, 0, 259, 24}},
        {"row title", true, 0, 4, gdFixed, clBtnFace, clWindowText, {0, 100, 64, 124}},
        {"current cell", true, 1, 1, gdSelected | gdFocused, clHighlight, clHighlightText, {65, 25, 129, 49}},
        {"plain cell", true, 4, 4, 0, clWindow, clWindowText, {260, 100, 324, 124}},
        {"plain cell without default drawing", false, 2, 3, 0, clWindow, clWindowText, {130, 75, 194, 99}},
    };
    for (const auto& c : cases) {
        drawn.clear();
        Grid->SetDefaultDrawing(c.defaultDrawing);
        Grid->Repaint();
        EXPECT_EQ(drawn.size(), 25u) << c.what;
        ASSERT_TRUE(drawn.count({c.col, c.row})) << c.what;
        const Drawn& d = drawn[{c.col, c.row}];
        EXPECT_EQ(d.state, c.state) << c.what;
        EXPECT_EQ(d.brush, c.brush) << c.what;
        EXPECT_EQ(d.font, c.font) << c.what;
        EXPECT_EQ(d.rect, c.rect) << c.what;
    }
}

// F2 opens the editor with its text selected, so typing replaces it, while End moves the caret to
// append. A character typed on the grid opens the editor with that character in place of the old
// text. The cell is written only when the editor closes by Enter or an arrow, never by Escape, and
// none of this happens without goEditing.
TEST_F(TitleGridTest, EditingInTheCellByKeysWritesTheCell) {
    enum class To { Grid, Editor };
    struct Input {
        To to;
        UINT message;
        WPARAM key;
    };
    const struct {
        const char* what;
        bool editing;
        std::vector<Input> inputs;
        std::string cell;
        int row;
        bool editorOpen;
    } cases[] = {
        {"F2, typing over the selected text, Enter",
         true,
         {{To::Grid, WM_KEYDOWN, VK_F2}, {To::Editor, WM_CHAR, 'x'}, {To::Editor, WM_CHAR, 'y'},
          {To::Editor, WM_KEYDOWN, VK_RETURN}},
         "xy", 1, false},
        {"F2, End, typing appends, Enter",
         true,
         {{To::Grid, WM_KEYDOWN, VK_F2}, {To::Editor, WM_KEYDOWN, VK_END}, {To::Editor, WM_CHAR, '!'},
          {To::Editor, WM_KEYDOWN, VK_RETURN}},
         "old!", 1, false},
        {"typing starts editing, Enter",
         true,
         {{To::Grid, WM_CHAR, '7'}, {To::Editor, WM_CHAR, '5'}, {To::Editor, WM_KEYDOWN, VK_RETURN}},
         "75", 1, false},
        {"Escape cancels", true, {{To::Grid, WM_CHAR, 'z'}, {To::Editor, WM_KEYDOWN, VK_ESCAPE}}, "old", 1, false},
        {"down arrow writes, then moves", true, {{To::Grid, WM_CHAR, 'q'}, {To::Editor, WM_KEYDOWN, VK_DOWN}}, "q", 2,
         false},
        {"still typing", true, {{To::Grid, WM_CHAR, 'w'}}, "old", 1, true},
        {"without goEditing", false, {{To::Grid, WM_KEYDOWN, VK_F2}, {To::Grid, WM_CHAR, 'x'}}, "old", 1, false},
    };
    for (const auto& c : cases) {
        auto grid = NewGrid();
        if (c.editing) grid->SetOptions(grid->Options() | goEditing);
        grid->SetCells(1, 1, "old");
        for (const Input& input : c.inputs) {
            HWND target = input.to == To::Grid ? grid->Handle() : grid->EditorHandle();
            // The editor handle is null until something has opened the editor. This ASSERT ends
            // the whole test, not just the case.
            ASSERT_NE(target, nullptr) << c.what;
            if (input.message == WM_KEYDOWN)
                PressKey(target, input.key);
            else
                SendMessageW(target, WM_CHAR, input.key, 1);
        }
        Pump();
        EXPECT_EQ(grid->Cells(1, 1), c.cell) << c.what;
        EXPECT_EQ(grid->Row(), c.row) << c.what;
        EXPECT_EQ(grid->EditorMode(), c.editorOpen) << c.what;
        HWND editor = grid->EditorHandle();
        // Only visibility is checked, because after closing the editor window may still exist
        // without being shown.
        EXPECT_EQ(editor != nullptr && IsWindowVisible(editor), c.editorOpen) << c.what;
        if (c.editorOpen) {
            RECT r{};
            GetWindowRect(editor, &r);
            // GetWindowRect gives screen coordinates. The RECT is treated as two POINTs and mapped
            // into the grid's client area, where the open editor must cover cell (1, 1) exactly.
            MapWindowPoints(nullptr, grid->Handle(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ((TRect{r.left, r.top, r.right, r.bottom}), (TRect{65, 25, 129, 49})) << c.what;
        }
    }
}

TEST_F(TitleGridTest, ScrollBarsShowOnlyWhenTheCellsDoNotFit) {
    // The window's client area without bars is 336 × 136: room for the fixed
    // cells, 4 more columns and 4 more rows.
    const struct {
        int cols, rows;
        bool vertical, horizontal;
    } cases[] = {
        {5, 5, false, false},
        {4, 20, true, false},  // 3 columns still fit beside the vertical bar
        {20, 4, false, true},  // 3 rows still fit above the horizontal bar
        {5, 20, true, true},   // the vertical bar leaves no room for the fifth column
        {5, 5, false, false},  // and back
    };
    // All cases use the same grid in turn, so the last case also shows both bars going away when
    // the grid shrinks back to 5 × 5.
    for (const auto& c : cases) {
        Grid->SetColCount(c.cols);
        Grid->SetRowCount(c.rows);
        Pump();
        // Whether a bar is shown is read from the WS_VSCROLL and WS_HSCROLL bits of the window's
        // style.
        const LONG style = GetWindowLongW(Grid->Handle(), GWL_STYLE);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical) << c.cols << " x " << c.rows;
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal) << c.cols << " x " << c.rows;
    }
}

// A 20 × 20 grid that shows the fixed cells, 3 whole columns and 4 whole rows.
class ScrollingGridTest : public TitleGridTest {
protected:
    // Borders take 4 pixels, so the client area inside the bars is 290 × 135. Width: 65 for the
    // fixed column plus 3*65 = 260, leaving 30 for a partial column, so 3 whole columns. Height:
    // 5*25 = 125 leaves 10, so 4 whole rows. Returning early after a fatal failure skips this when
    // there is no grid.
    void SetUp() override {
        TitleGridTest::SetUp();
        if (HasFatalFailure()) return;
        Grid->SetColCount(20);
        Grid->SetRowCount(20);
        Grid->SetBounds(8, 8, 290 + 4 + GetSystemMetrics(SM_CXVSCROLL), 135 + 4 + GetSystemMetrics(SM_CYHSCROLL));
        Pump();
        ASSERT_EQ(Grid->VisibleColCount(), 3);
        ASSERT_EQ(Grid->VisibleRowCount(), 4);
    }
};

TEST_F(ScrollingGridTest, MovingTheCursorScrollsItIntoView) {
    const struct {
        const char* what;
        std::vector<WPARAM> keys;
        int col, row, leftCol, topRow;
    } cases[] = {
        {"down to the last whole row", {VK_DOWN, VK_DOWN, VK_DOWN}, 1, 4, 1, 1},
        {"down past the last whole row", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, 1, 5, 1, 2},
        {"back up above the top row", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_UP, VK_UP, VK_UP}, 1,
         2, 1, 2},
        {"page down", {VK_NEXT}, 1, 5, 1, 5},
        {"page down, page up", {VK_NEXT, VK_PRIOR}, 1, 1, 1, 1},
        {"right past the last whole column", {VK_RIGHT, VK_RIGHT, VK_RIGHT}, 4, 1, 2, 1},
        {"End", {VK_END}, 19, 1, 17, 1},
        {"End, Home", {VK_END, VK_HOME}, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // The same grid serves every case, so the cursor and the scroll position are reset first.
        ASSERT_TRUE(Grid->MoveTo(1, 1));
        Grid->SetTopRow(1);
        Grid->SetLeftCol(1);
        for (WPARAM key : c.keys) PressKey(Grid->Handle(), key);
        Pump();
        EXPECT_EQ(Grid->Col(), c.col) << c.what;
        EXPECT_EQ(Grid->Row(), c.row) << c.what;
        EXPECT_EQ(Grid->LeftCol(), c.leftCol) << c.what;
        EXPECT_EQ(Grid->TopRow(), c.topRow) << c.what;
        // Scroll positions count from the first non-fixed column or row, so they are LeftCol-1 and
        // TopRow-1. After End, LeftCol 17 shows columns 17..19, the last 3 whole columns.
        EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_HORZ), c.leftCol - 1) << c.what;
        EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_VERT), c.topRow - 1) << c.what;
    }
}

TEST_F(ScrollingGridTest, TheScrollBarsScrollAndAClickHitsTheCellShownThere) {
    // Each line-down scrolls one row, 1 to 3. A page right moves by the 3 visible columns, 1 to 4.
    SendMessageW(Grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageW(Grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageW(Grid->Handle(), WM_HSCROLL, SB_PAGEDOWN, 0);
    Pump();
    EXPECT_EQ(Grid->TopRow(), 3);
    EXPECT_EQ(Grid->LeftCol(), 4);
    EXPECT_EQ(Grid->Col(), 1) << "scrolling leaves the cursor";
    EXPECT_EQ(Grid->Row(), 1);

    // Column slot 1 now shows column 4, so slot 2 is column 5; row slot 1 shows row 3.
    ClickAt(Grid->Handle(), SlotCenter(2, 1));
    Pump();
    EXPECT_EQ(Grid->Col(), 5);
    EXPECT_EQ(Grid->Row(), 3);

    // With 20 rows and 4 whole rows visible, the top row stops at 20 - 4 = 16, showing rows
    // 16..19.
    SendMessageW(Grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    EXPECT_EQ(Grid->TopRow(), 16) << "no further than the last whole page";
}

// A grid as a person sees it, read back from the screen and saved for review:
// column titles, numbered rows, the marked cell and the cursor, each cell in
// its colour with its text drawn in it.
TEST_F(TitleGridTest, TheScreenShowsTitlesNumbersTextsAndColours) {
    // Row 0 gets the five titles. Numbering then writes " 1".." 4" into column 0, and the loop
    // fills names and scores 93, 86, 79 and 72.
    Grid->SetColTitle(ListOf({"No", "Player", "Score", "Place", "Prize"}));
    Grid->SetAutoNumerate(true);
    const char* players[] = {"Ivanov", "Petrov", "Sidorov", "Orlov"};
    for (int r = 1; r <= 4; ++r) {
        Grid->SetCells(1, r, players[r - 1]);
        Grid->SetCells(2, r, std::to_string(100 - 7 * r));
    }
    Grid->MarkCol = 2;
    Grid->MarkRow = 3;
    // The mark colour is left at its default, which the cases below expect to be painted as clRed.
    ASSERT_TRUE(Grid->MoveTo(1, 2));
    Grid->SetFocus();
    Form->Repaint();
    Pump();

    const PixelImage screen = CaptureWindow(Form->Handle());
    // The directory comes from the KORDALIA_SCREENSHOTS macro. The result of CreateDirectoryA is
    // ignored, so an existing directory is not a failure.
    CreateDirectoryA(KORDALIA_SCREENSHOTS, nullptr);
    EXPECT_TRUE(SaveBitmapFile(screen, FilePath::FromUtf8(KORDALIA_SCREENSHOTS "/grid.bmp")));

    const struct {
        const char* what;
        POINT cell;
        TColor background;
        bool text;
    } cases[] = {
        {"title Player", {1, 0}, clBtnFace, true},
        {"row number 1", {0, 1}, clBtnFace, true},
        {"Ivanov", {1, 1}, clWindow, true},
        {"Petrov under the cursor", {1, 2}, clHighlight, true},
        {"the marked score", {2, 3}, clRed, true},
        {"an empty cell", {3, 4}, clWindow, false},
    };
    for (const auto& c : cases) {
        POINT centre = SlotCenter(c.cell.x, c.cell.y);
        // Cell centres are worked out in the grid's coordinates and moved into the form's, where
        // the captured image is read.
        MapWindowPoints(Grid->Handle(), Form->Handle(), &centre, 1);
        const COLORREF background = ColorToRGB(c.background);
        // The window is 61 × 21 = 1281 pixels inside the 64 × 24 cell. Ink is every pixel that
        // differs from the expected background: under a third, i.e. at most 426, must be ink, and
        // a cell with text needs more than 8.
        int cellPixels = 0, ink = 0;
        // The cell inside its one-pixel edge, where the focus frame is drawn.
        for (int y = centre.y - 10; y <= centre.y + 10; ++y)
            for (int x = centre.x - 30; x <= centre.x + 30; ++x) {
                // The captured pixel holds red, green and blue from bit 16 downwards. It is
                // rebuilt with RGB so it can be compared with ColorToRGB's value.
                const std::uint32_t p = screen.At(x, y);
                ++cellPixels;
                ink += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != background;
            }
        EXPECT_LT(ink * 3, cellPixels) << c.what << ": mostly its background colour";
        if (c.text) EXPECT_GT(ink, 8) << c.what << ": its text is drawn";
        else EXPECT_EQ(ink, 0) << c.what << ": nothing is drawn";
    }
}

}  // namespace
