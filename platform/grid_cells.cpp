/*
 * Keeps a grid's text in one row-major vector and hands out TGridLine views that read and write a
 * single row or column through the owning TGridCells. Each view translates its list index into a
 * (column, row) pair, so every access goes through IndexOf's range check. SetSize builds a new
 * vector, moves the overlapping cells into it and then discards all cached views. Rows and Cols
 * create views lazily on first use.
 */
#include "platform/grid_cells.h"

#include <algorithm>
#include <cstdint>

#include "platform/exceptions.h"

namespace kordalia {

// A row runs across the columns and a column runs down the rows, so each line's length is the
// other dimension.
int TGridLine::Count() const { return FIsRow ? FCells.ColCount() : FCells.RowCount(); }

const std::string& TGridLine::Strings(int index) const {
    return FIsRow ? FCells.Cell(index, FIndex) : FCells.Cell(FIndex, index);
}

void TGridLine::Put(int index, std::string s) {
    if (FIsRow)
        FCells.SetCell(index, FIndex, std::move(s));
    else
        FCells.SetCell(FIndex, index, std::move(s));
}

// Searches from index 0 for the first empty cell. When no cell is empty it raises
// EListError(Count()); for example, a full 3-column row raises EListError(3).
void TGridLine::Add(std::string s) {
    for (int i = 0; i < Count(); ++i) {
        if (Strings(i).empty()) {
            Put(i, std::move(s));
            return;
        }
    }
    throw EListError(Count());
}

void TGridLine::Clear() {
    for (int i = 0; i < Count(); ++i) Put(i, {});
}

void TGridCells::SetSize(int cols, int rows) {
    // Negative counts are clamped to 0, which gives an empty grid rather than an error.
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    // On a 32-bit system the product of two counts may not fit in an index.
    if (cols > 0 && static_cast<std::uint64_t>(rows) > kMaxCells / static_cast<std::uint64_t>(cols))
        throw Exception("Grid too large");
    std::vector<std::string> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    // Moves only the top-left block the old and new sizes share; for example, resizing 3x2 to 2x4
    // keeps columns 0-1 of rows 0-1. IndexOf still reads the old FCols here, so FCols must not be
    // updated before this loop.
    for (int r = 0; r < std::min(rows, FRows); ++r)
        for (int c = 0; c < std::min(cols, FCols); ++c)
            cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)] =
                std::move(FCells[IndexOf(c, r)]);
    FCells = std::move(cells);
    FCols = cols;
    FRows = rows;
    // Cached views belong to the old size, so they are destroyed here and Rows/Cols rebuild them
    // on demand.
    FRowLines.clear();
    FColLines.clear();
}

// With FCols = 4, column 1 of row 2 maps to index 2*4+1 = 9.
std::size_t TGridCells::IndexOf(int col, int row) const {
    if (col < 0 || col >= FCols) throw EListError(col);
    if (row < 0 || row >= FRows) throw EListError(row);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(FCols) + static_cast<std::size_t>(col);
}

const std::string& TGridCells::Cell(int col, int row) const { return FCells[IndexOf(col, row)]; }

void TGridCells::SetCell(int col, int row, std::string text) { FCells[IndexOf(col, row)] = std::move(text); }

TStrings& TGridCells::Rows(int row) {
    // Used only for its range check: a bad row raises EListError. On a grid with no columns,
    // column 0 is itself out of range, so this raises for every row.
    IndexOf(0, row);
    if (FRowLines.empty()) FRowLines.resize(static_cast<std::size_t>(FRows));
    auto& line = FRowLines[static_cast<std::size_t>(row)];
    if (!line) line = std::make_unique<TGridLine>(*this, true, row);
    return *line;
}

TStrings& TGridCells::Cols(int col) {
    IndexOf(col, 0);
    if (FColLines.empty()) FColLines.resize(static_cast<std::size_t>(FCols));
    auto& line = FColLines[static_cast<std::size_t>(col)];
    if (!line) line = std::make_unique<TGridLine>(*this, false, col);
    return *line;
}

}  // namespace kordalia
