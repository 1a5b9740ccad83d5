// The display components' geometry and bookkeeping, without windows: where the
// wallpaper's tiles go, how the running line advances, alignment and centring,
// the titled grid's numbering, the font list and the translatable properties.
#include <gtest/gtest.h>

#include <vector>

#include "controls/font_list.h"
#include "controls/run_line.h"
#include "controls/title_grid_logic.h"
#include "controls/wallpaper_layout.h"
#include "messages/prop_registry.h"
#include "platform/exceptions.h"
#include "platform/geometry.h"
#include "platform/grid_cells.h"

using namespace kordalia;

namespace {

// Reduces each tile to its top-left corner, keeping the order WallTiles gave, so the expectations
// check both where tiles go and the order they are drawn in.
std::vector<TPoint> Origins(const std::vector<TRect>& tiles) {
    std::vector<TPoint> out;
    for (const TRect& t : tiles) out.push_back({t.Left, t.Top});
    return out;
}

TEST(WallTiles, RowsStaggeredByHalfATile) {
    // Control 100 x 50, picture 40 x 20, HShift 50.
    const std::vector<TPoint> expected = {{0, 0},   {40, 0},  {80, 0},  {-20, 20},
                                          {20, 20}, {60, 20}, {0, 40},  {40, 40}, {80, 40}};
    // The arguments are the shift, the picture's width and height, then the control's. A positive
    // shift staggers rows: each row starts a further 50 % of 40 = 20 pixels along, modulo the tile
    // width, so row 1 starts at -20 and row 2 is back at 0. Tiles are listed row by row, left to
    // right, while x < 100 and y < 50.
    EXPECT_EQ(Origins(WallTiles(50, 40, 20, 100, 50)), expected);
}

TEST(WallTiles, ColumnsStaggeredByAQuarterTile) {
    // Control 100 x 50, picture 40 x 20, VShift 25 (5 pixels), stored as shift -25.
    const std::vector<TPoint> expected = {{0, 0},   {0, 20},  {0, 40},  {40, -15}, {40, 5},
                                          {40, 25}, {40, 45}, {80, -10}, {80, 10},  {80, 30}};
    // A negative shift staggers columns and lists tiles column by column. Column 1 moves 5 pixels
    // and column 2 moves 10. Each moved column starts one tile earlier, at 5 - 20 = -15 and 10 -
    // 20 = -10, so column 1 needs four tiles to reach y 45 and column 0 only three.
    EXPECT_EQ(Origins(WallTiles(-25, 40, 20, 100, 50)), expected);
}

TEST(WallTiles, NoStaggerIsAGridDrawnColumnByColumn) {
    // With no shift the order is still column by column, as on the negative-shift path.
    const std::vector<TPoint> expected = {{0, 0}, {0, 20}, {0, 40}, {40, 0}, {40, 20}, {40, 40}, {80, 0}, {80, 20}, {80, 40}};
    EXPECT_EQ(Origins(WallTiles(0, 40, 20, 100, 50)), expected);
    // Width × 100 + height packs both sizes into one number, so one check per tile confirms each
    // tile is the whole 40 × 20 picture.
    for (const TRect& t : WallTiles(0, 40, 20, 100, 50)) EXPECT_EQ(t.Width() * 100 + t.Height(), 40 * 100 + 20);
}

TEST(WallTiles, WholeTileStaggersRepeatThePlainLayout) {
    // 100 % shifts a row by a whole tile, which is the unstaggered picture;
    // 250 % is the same as 50 %.
    auto sorted = [](std::vector<TRect> v) {
        // Sorting by top, then left, removes the drawing order. A 100 % row stagger lists tiles
        // row by row, while the plain grid lists them column by column.
        std::sort(v.begin(), v.end(), [](const TRect& a, const TRect& b) {
            return std::tie(a.Top, a.Left) < std::tie(b.Top, b.Left);
        });
        return v;
    };
    EXPECT_EQ(sorted(WallTiles(100, 40, 20, 100, 50)), sorted(WallTiles(0, 40, 20, 100, 50)));
    // Whole-tile multiples are reduced, so 250 % gives the same tiles in the same order as 50 %,
    // and -125 % the same as -25 %.
    EXPECT_EQ(WallTiles(250, 40, 20, 100, 50), WallTiles(50, 40, 20, 100, 50));
    EXPECT_EQ(WallTiles(-125, 40, 20, 100, 50), WallTiles(-25, 40, 20, 100, 50));
}

TEST(WallTiles, EveryRowCoversTheWholeWidthEvenWithHugeStaggers) {
    // The largest stagger on a wide tile: 65535 % of 50000 pixels does not
    // overflow, and each row still starts within one tile left of the edge.
    const auto tiles = WallTiles(65535, 50000, 7, 1920, 30);
    ASSERT_FALSE(tiles.empty());
    for (const TRect& t : tiles) {
        EXPECT_GT(t.Left, -50000);
        EXPECT_LE(t.Left, 0);
    }
    EXPECT_EQ(tiles.size(), 5u);  // rows at 0, 7, 14, 21, 28, one tile each
}

TEST(WallTiles, EmptyPictureDrawsNothing) {
    // A zero-width or zero-height picture gives an empty list, whether rows or columns are
    // staggered.
    EXPECT_TRUE(WallTiles(50, 0, 20, 100, 50).empty());
    EXPECT_TRUE(WallTiles(-25, 40, 0, 100, 50).empty());
}

TEST(ImageDestRect, StretchCentreAndNaturalSize) {
    struct Case {
        bool stretch, center;
        int pw, ph, w, h;
        TRect expected;
    };
    // Rectangles here are written as left, top, right, bottom. Centring uses (control - picture) /
    // 2 on each axis: (100 - 40) / 2 = 30 and (50 - 20) / 2 = 15. For 141 wide, (100 - 141) / 2 =
    // -20 by truncation, and the right edge is -20 + 141 = 121.
    const Case cases[] = {
        {true, false, 40, 20, 100, 50, {0, 0, 100, 50}},
        {true, true, 40, 20, 100, 50, {0, 0, 100, 50}},  // stretching wins over centring
        {false, true, 40, 20, 100, 50, {30, 15, 70, 35}},
        {false, true, 141, 20, 100, 50, {-20, 15, 121, 35}},  // 41 pixels too wide: 20 cut left, 21 right
        {false, false, 40, 20, 100, 50, {0, 0, 40, 20}},
        {false, false, 0, 0, 100, 50, {0, 0, 0, 0}},
    };
    // The streamed flags and width identify the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(ImageDestRect(c.stretch, c.center, c.pw, c.ph, c.w, c.h), c.expected)
            << c.stretch << c.center << c.pw;
}

TEST(RunLine, ALinePassesInFifteenTicksThenTheNextEnters) {
    // Width 100, a line 50 wide with its relief, 10 pixels per tick.
    TRunLine run;
    std::vector<int> xs;
    int endedAt = 0;
    // The test acts as the timer. Each tick raises StepCount, reads the text's X, and asks
    // FinishTick(width, text width) whether the pass is over; the loop stops at the first tick
    // that ends it.
    for (int tick = 1; tick <= 16 && endedAt == 0; ++tick) {
        ++run.StepCount;
        xs.push_back(run.TextX(100));
        if (run.FinishTick(100, 50)) endedAt = tick;
    }
    // X is the width less StepCount × 10: 100 - 10 = 90 on tick 1, down to 100 - 150 = -50 on tick
    // 15, when the 50-pixel line has fully left the control.
    const std::vector<int> expected = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0, -10, -20, -30, -40, -50};
    EXPECT_EQ(xs, expected);
    EXPECT_EQ(endedAt, 15);
    // Ending the pass moves to the next line and resets StepCount, so the next tick enters again
    // at 90.
    EXPECT_EQ(run.LineIndex, 1);
    EXPECT_EQ(run.StepCount, 0);
    ++run.StepCount;
    EXPECT_EQ(run.TextX(100), 90);
    EXPECT_EQ(run.CurrentLine(), "Label_Running");
}

TEST(RunLine, LinesAlternateAndAnEmptyListRunsQuestionMarks) {
    TRunLine run;
    std::vector<int> order;
    for (int pass = 0; pass < 5; ++pass) {
        order.push_back(run.LineIndex);
        // StepCount 20 gives 200 pixels, past the 150 a pass needs, so each FinishTick ends a
        // pass. The default list holds two lines, so the index alternates.
        run.StepCount = 20;
        ASSERT_TRUE(run.FinishTick(100, 50));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 0, 1, 0}));

    run.Lines().Clear();
    // An empty list has no current line, so a placeholder of question marks is shown instead.
    EXPECT_EQ(run.CurrentLine(), "?????????");
    run.StepCount = 20;
    EXPECT_TRUE(run.FinishTick(100, 50));
    EXPECT_EQ(run.LineIndex, 1);  // unchanged without lines
}

TEST(RunLine, ZeroStepsNeverEndsAPass) {
    TRunLine run;
    // With Steps 0 the text stays at X = width, so no number of ticks reaches the end of a pass.
    run.Steps = 0;
    for (int tick = 0; tick < 1000; ++tick) {
        ++run.StepCount;
        ASSERT_EQ(run.TextX(100), 100);
        ASSERT_FALSE(run.FinishTick(100, 50));
    }
}

TEST(RunLine, HugeStepCountsDoNotOverflow) {
    TRunLine run;
    run.Steps = 2'000'000'000;
    run.StepCount = 3;
    // 2,000,000,000 × 3 is beyond the int range. TextX is pinned at the int minimum instead of
    // wrapping to a positive value, and the pass still counts as finished.
    EXPECT_EQ(run.TextX(100), std::numeric_limits<int>::min());
    EXPECT_TRUE(run.FinishTick(100, 50));
}

TEST(RunLine, AShortenedListKeepsRunning) {
    TRunLine run;
    // Index 1 points past a list that now has one line, yet CurrentLine still gives that line and
    // the next pass starts at index 0.
    run.LineIndex = 1;
    run.Lines().SetText("only");
    EXPECT_EQ(run.CurrentLine(), "only");
    run.StepCount = 100;
    EXPECT_TRUE(run.FinishTick(100, 50));
    EXPECT_EQ(run.LineIndex, 0);
}

TEST(Relief, CopiesAndTheirOrderPerStyle) {
    using R = ReliefCopy;
    struct Case {
        TRLabelStyle style;
        int depth;
        std::vector<ReliefCopy> expected;
    };
    // Each copy is an offset and a colour, in drawing order. The face is drawn last, at the depth
    // offset, so it lies over the two relief copies placed at 0 and at twice the depth.
    const Case cases[] = {
        {rlRaised, 1, {{0, 0, R::Highlight}, {2, 2, R::Shadow}, {1, 1, R::Face}}},
        {rlLowered, 1, {{0, 0, R::Shadow}, {2, 2, R::Highlight}, {1, 1, R::Face}}},
        {rlNormal, 1, {{1, 1, R::Face}}},
        {rlRaised, 3, {{0, 0, R::Highlight}, {6, 6, R::Shadow}, {3, 3, R::Face}}},
    };
    for (const Case& c : cases) {
        const ReliefCopies copies = ReliefFor(c.style, c.depth);
        EXPECT_EQ(std::vector<ReliefCopy>(copies.begin(), copies.end()), c.expected) << int(c.style);
    }
    // RunTextTop takes the control's height, then the font's. (41 - 37) / 2 = 2 centres the text;
    // a font as tall as the control or taller gives 0.
    EXPECT_EQ(RunTextTop(41, 37), 2);
    EXPECT_EQ(RunTextTop(20, 40), 0);  // a font taller than the control starts at the top
    EXPECT_EQ(RunTextTop(20, 20), 0);
}

TEST(AlignChildren, SidesInKindOrderThenClient) {
    // The setup window: a client wallpaper listed before a bottom banner strip.
    std::vector<AlignItem> items = {
        {TAlign::alClient, true, Bounds(0, 0, 10, 10)},
        {TAlign::alBottom, true, Bounds(0, 0, 10, 51)},
        {TAlign::alNone, true, Bounds(16, 8, 617, 373)},
    };
    // The bottom strip keeps its 51-pixel height and goes to y 453 - 51 = 402 at full width. The
    // client item is listed first but still gets the remainder, 688 × 402, and alNone keeps its
    // bounds.
    AlignChildren({0, 0, 688, 453}, items);
    EXPECT_EQ(items[0].Bounds, Bounds(0, 0, 688, 402));
    EXPECT_EQ(items[1].Bounds, Bounds(0, 402, 688, 51));
    EXPECT_EQ(items[2].Bounds, Bounds(16, 8, 617, 373));

    // Two tops stack in list order; a hidden right panel gives its width back.
    std::vector<AlignItem> page = {
        {TAlign::alClient, true, {}},
        {TAlign::alTop, true, Bounds(0, 0, 1, 29)},
        {TAlign::alTop, true, Bounds(0, 0, 1, 72)},
        {TAlign::alRight, false, Bounds(0, 0, 129, 1)},
    };
    AlignChildren({0, 0, 478, 113}, page);
    EXPECT_EQ(page[1].Bounds, Bounds(0, 0, 478, 29));
    EXPECT_EQ(page[2].Bounds, Bounds(0, 29, 478, 72));
    // The two tops take 29 + 72 = 101 pixels, so the client starts at y 101 with 113 - 101 = 12
    // pixels. The hidden alRight item takes no width, so the client keeps all 478.
    EXPECT_EQ(page[0].Bounds, Bounds(0, 101, 478, 12));
}

TEST(CenteredIn, TruncatesTowardZero) {
    // (688 - 200) / 2 = 244 and (453 - 100) / 2 = 176, with the half dropped; (101 - 200) / 2 =
    // -49, not the floor -50.
    EXPECT_EQ(CenteredIn(688, 453, 200, 100), (TPoint{244, 176}));
    EXPECT_EQ(CenteredIn(101, 50, 200, 100), (TPoint{-49, -25}));
    EXPECT_EQ(HalfOf(-41), -20);
}

TEST(FitScale, ThePixelsPerInchUnlessTheDesignWouldNotFit) {
    struct Case {
        int width, height, ppi, areaWidth, areaHeight;
        TScale expected;
    };
    // The result is a reduced fraction M / D: 120 / 96 = 5 / 4 and 192 / 96 = 2 / 1. When the
    // scaled design would exceed the area, the area sets the scale instead: 500 × 2 = 1000 > 800
    // gives 800 / 500 = 8 / 5, and 195 × 2 = 390 > 300 gives 300 / 195 = 20 / 13. At 144 ppi, 500
    // × 3 / 2 = 750 still fits 800, so 3 / 2 stays.
    const Case cases[] = {
        {500, 195, 96, 1280, 1024, {1, 1}},
        {500, 195, 120, 1280, 1024, {5, 4}},
        {500, 195, 144, 1280, 1024, {3, 2}},
        {500, 195, 192, 1280, 1024, {2, 1}},
        {500, 195, 144, 800, 600, {3, 2}},
        {500, 195, 192, 800, 600, {8, 5}},     // 800 wide at most
        {500, 195, 192, 1280, 300, {20, 13}},  // 300 high at most
        {617, 373, 96, 640, 300, {300, 373}},  // smaller than designed
        {500, 195, 0, 1280, 1024, {1, 1}},     // pixels per inch unknown: as designed
    };
    for (const Case& c : cases) {
        // The trace labels each failure with the case's pixels per inch and area.
        SCOPED_TRACE(testing::Message() << c.ppi << " ppi in " << c.areaWidth << " x " << c.areaHeight);
        const TScale s = FitScale(c.width, c.height, c.ppi, c.areaWidth, c.areaHeight);
        EXPECT_EQ(s, c.expected) << s.M << "/" << s.D;
    }
}

TEST(MoveInside, TheLeastMoveIntoTheArea) {
    const TRect area{0, 0, 800, 523};
    struct Case {
        TRect box, expected;
    };
    // In case 4 the bottom, 300 + 300 = 600, passes 523, so the box moves up to 523 - 300 = 223.
    // In case 5 the right, 750 + 100 = 850, passes 800, so the left becomes 700 and the top -5
    // becomes 0. A box larger than the area keeps its size and is pinned to the left and top.
    const Case cases[] = {
        {Bounds(100, 20, 600, 400), Bounds(100, 20, 600, 400)},  // inside: stays
        {Bounds(0, 20, 800, 523), Bounds(0, 0, 800, 523)},       // as large as the area: fills it
        {Bounds(-63, 20, 926, 560), Bounds(0, 0, 926, 560)},     // larger: to the left and top edges
        {Bounds(200, 300, 100, 300), Bounds(200, 223, 100, 300)},
        {Bounds(750, -5, 100, 50), Bounds(700, 0, 100, 50)},
    };
    for (const Case& c : cases) EXPECT_EQ(MoveInside(c.box, area), c.expected) << c.box.Left << "," << c.box.Top;
}

TEST(GridCells, LiveLinesAndResizing) {
    // The grid is built as columns, then rows, and Cell takes a column, then a row. Rows(r) and
    // Cols(c) are lines whose writes land in the grid, so Put(2) on row 0 fills column 2.
    TGridCells cells(3, 2);
    cells.Rows(0).Put(2, "c");
    cells.Cols(0).Put(1, "r");
    EXPECT_EQ(cells.Cell(2, 0), "c");
    EXPECT_EQ(cells.Cell(0, 1), "r");
    cells.SetSize(4, 3);  // keeps what stays inside
    EXPECT_EQ(cells.Cell(2, 0), "c");
    EXPECT_EQ(cells.Cell(3, 2), "");
    cells.SetSize(2, 3);
    // Shrinking to two columns drops column 2, so reading it throws EListError rather than
    // returning an empty string.
    EXPECT_THROW(cells.Cell(2, 0), EListError);
    EXPECT_EQ(cells.Rows(0).Count(), 2);

    // 65536 x 65536 cells would wrap a 32-bit index to 0.
    TGridCells one(65536, 1);
    // The refused resize throws and leaves both counts as they were.
    EXPECT_THROW(one.SetSize(65536, 65536), Exception);
    EXPECT_EQ(one.RowCount(), 1);
    EXPECT_EQ(one.ColCount(), 65536);
}

TEST(TitleGridNumbers, FormatAndRenumber) {
    // Numbers below 10 get a leading space so that one- and two-digit numbers both take two
    // characters; wider numbers are not cut.
    EXPECT_EQ(RowNumberText(1), " 1");
    EXPECT_EQ(RowNumberText(9), " 9");
    EXPECT_EQ(RowNumberText(10), "10");
    EXPECT_EQ(RowNumberText(123), "123");

    TGridCells cells(2, 5);
    cells.SetCell(0, 0, "title");
    cells.SetCell(0, 2, "row title");
    // With true, each row from 1 on gets its own index written into column 0, replacing any text
    // there such as "row title". Row 0, the title, is not touched. With false the same cells are
    // blanked.
    RenumberRows(cells, 1, true);
    EXPECT_EQ(cells.Cell(0, 0), "title");
    EXPECT_EQ(cells.Cell(0, 2), " 2");
    EXPECT_EQ(cells.Cell(0, 4), " 4");
    RenumberRows(cells, 1, false);
    EXPECT_EQ(cells.Cell(0, 3), "");
    EXPECT_EQ(cells.Cell(0, 0), "title");
}

struct FontListTest : ::testing::Test {
    // The list is static so the captureless deleter lambda can reach it.
    static inline std::vector<std::uintptr_t> deleted;
    void SetUp() override {
        deleted.clear();
        // Graphics objects are recorded instead of deleted, so the tests can check which ones were
        // freed and in what order.
        SetGraphicsObjectDeleter([](std::uintptr_t o) { deleted.push_back(o); });
    }
    void TearDown() override {
        // Freeing every record here keeps one test's records out of the next; the deleter is reset
        // afterwards.
        ReleaseAllFontRecords();
        SetGraphicsObjectDeleter(nullptr);
    }
};

TEST_F(FontListTest, AUseGivenUpLeavesTheRecordUntilTheLast) {
    const std::uintptr_t objects[] = {11, 12};
    FontRecord* record = AddFontRecord(objects, 2);
    record->RefCount = 3;
    // While RefCount is above 1, a release only lowers it; the record stays at the head of the
    // list and keeps its objects.
    ReleaseFontRecord(record);
    EXPECT_EQ(record->RefCount, 2);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(FontList(), record);
    record->RefCount = 1;
    // At a count of 1 the release frees the objects in the order given and unlinks the record,
    // leaving the list empty.
    ReleaseFontRecord(record);
    EXPECT_EQ(deleted, (std::vector<std::uintptr_t>{11, 12}));
    EXPECT_EQ(FontList(), nullptr);
}

TEST_F(FontListTest, AnUnlistedRecordLosesItsObjectsThenRaises) {
    // A record built by hand, outside the list, with RefCount 1 and one object node holding 7.
    FontRecord stray{nullptr, 0, 1, new FontObjectNode{nullptr, 0, 7}};
    const std::uintptr_t objects[] = {1};
    FontRecord* listed = AddFontRecord(objects, 1);
    try {
        // Releasing it frees its objects and clears Objects before raising the error; the listed
        // record is untouched.
        ReleaseFontRecord(&stray);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), " Font Memory Error");
    }
    EXPECT_EQ(deleted, (std::vector<std::uintptr_t>{7}));
    EXPECT_EQ(stray.Objects, nullptr);
    EXPECT_EQ(FontList(), listed);
}

TEST_F(FontListTest, TheEndFreesEveryRecordWhateverItsCount) {
    const std::uintptr_t a[] = {1, 2}, b[] = {3};
    AddFontRecord(a, 2)->RefCount = 5;
    AddFontRecord(b, 1)->RefCount = 2;
    ReleaseAllFontRecords();
    EXPECT_EQ(FontList(), nullptr);
    // Both records are freed whatever their counts. Object 3, from the record added last, goes
    // first, so new records head the list; a record's own objects keep their given order.
    EXPECT_EQ(deleted, (std::vector<std::uintptr_t>{3, 1, 2}));
}

struct PropRegistryTest : ::testing::Test {
    // Ending the registry after each test means each test starts with none.
    void TearDown() override { EndPropRegistry(); }
    static std::string PropsOf(const TClassRef& cls) {
        const std::string* p = PropRegistry() ? PropRegistry()->Props(cls) : nullptr;
        return p ? *p : "<none>";
    }
};

TEST_F(PropRegistryTest, StartUpRegistrationsGiveTheListedResults) {
    StartPropRegistry();
    // Names are stored in upper case, each followed by a comma. TTitleGrid's entry begins with the
    // list it inherits from TControl and appends the two names in order.
    AddTranslatableProp(classes::TTitleGrid, "RowTitle");
    AddTranslatableProp(classes::TTitleGrid, "ColTitle");
    using namespace classes;
    const std::pair<const TClassRef*, std::string> expected[] = {
        {&TComponent, "TITLE,"},
        {&TControl, "TITLE,CAPTION,HINT,"},
        {&TMenuItem, "TITLE,CAPTION,HINT,"},
        {&TCustomGroupBox, "TITLE,CAPTION,ITEMS,"},
        {&TCustomComboBox, "TITLE,CAPTION,HINT,ITEMS,"},
        {&TTitleGrid, "TITLE,CAPTION,HINT,ROWTITLE,COLTITLE,"},
    };
    // The startup registrations plus the grid make exactly these six entries, in registration
    // order.
    ASSERT_EQ(PropRegistry()->Items().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(PropRegistry()->Items()[i].Class, expected[i].first);
        EXPECT_EQ(PropRegistry()->Items()[i].Props, expected[i].second) << expected[i].first->Name;
    }
}

TEST_F(PropRegistryTest, NamesMatchWholeAndWithoutLatinCase) {
    RemoveTranslatableProp(classes::TControl, "Hint");  // no registry yet: nothing at all
    EXPECT_EQ(PropRegistry(), nullptr);

    AddTranslatableProp(classes::TControl, "Hint");
    // Adding a name already present, in any letter case, leaves one copy.
    AddTranslatableProp(classes::TControl, "hint");
    AddTranslatableProp(classes::TControl, "Hint");
    EXPECT_EQ(PropsOf(classes::TControl), "HINT,");

    // A newly registered class starts from its ancestor's list, here TControl's "HINT,".
    AddTranslatableProp(classes::TStringGrid, "RowTitle");
    EXPECT_EQ(PropsOf(classes::TStringGrid), "HINT,ROWTITLE,");
    RemoveTranslatableProp(classes::TStringGrid, "Title");  // not a part of ROWTITLE
    EXPECT_EQ(PropsOf(classes::TStringGrid), "HINT,ROWTITLE,");
    RemoveTranslatableProp(classes::TStringGrid, "hint");
    EXPECT_EQ(PropsOf(classes::TStringGrid), "ROWTITLE,");

    // Removing an absent name registers the class, which inherits its ancestor's list.
    RemoveTranslatableProp(classes::TCustomComboBox, "Items");
    EXPECT_EQ(PropsOf(classes::TCustomComboBox), "HINT,");
}

TEST_F(PropRegistryTest, TheLatestRegisteredAncestorIsCopiedOnce) {
    AddTranslatableProp(classes::TWinControl, "A");
    AddTranslatableProp(classes::TControl, "B");  // registered later, but an ancestor too
    AddTranslatableProp(classes::TStringGrid, "C");
    // TStringGrid copies TControl's list (B), not TWinControl's (A), because TControl was
    // registered later. The copy is taken when TStringGrid is first registered.
    EXPECT_EQ(PropsOf(classes::TStringGrid), "B,C,");
    AddTranslatableProp(classes::TControl, "D");  // does not reach the copy
    EXPECT_EQ(PropsOf(classes::TStringGrid), "B,C,");
}

}  // namespace
