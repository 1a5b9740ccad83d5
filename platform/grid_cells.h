// The cells of a string grid: text addressed by column and row, and live
// string lists over one row or one column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/strings.h"

namespace kordalia {

class TGridCells;

// One row or one column of a grid as a string list: entry i is the cell at
// column (or row) i. Its length is the grid's; Clear empties every cell and
// Add fills the first empty one, as a list of fixed length can.
class TGridLine : public TStrings {
public:
    TGridLine(TGridCells& cells, bool isRow, int index) : FCells(cells), FIsRow(isRow), FIndex(index) {}

    int Count() const override;
    const std::string& Strings(int index) const override;
    void Put(int index, std::string s) override;
    void Add(std::string s) override;
    void Clear() override;

private:
    TGridCells& FCells;
    bool FIsRow;
    int FIndex;
};

class TGridCells {
public:
    TGridCells(int cols, int rows) { SetSize(cols, rows); }
    TGridCells(const TGridCells&) = delete;
    TGridCells& operator=(const TGridCells&) = delete;

    int ColCount() const noexcept { return FCols; }
    int RowCount() const noexcept { return FRows; }
    // The most cells a grid holds.
    static constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 24;

    // Keeps the text of every cell that stays inside the new size; a size of
    // more than kMaxCells cells raises "Grid too large" and changes nothing.
    void SetSize(int cols, int rows);

    // Out-of-range cells raise EListError.
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);

    // Live lists, valid until the size changes.
    TStrings& Rows(int row);
    TStrings& Cols(int col);

private:
    std::size_t IndexOf(int col, int row) const;

    int FCols = 0;
    int FRows = 0;
    std::vector<std::string> FCells;  // row by row
    std::vector<std::unique_ptr<TGridLine>> FRowLines, FColLines;
};

}  // namespace kordalia
