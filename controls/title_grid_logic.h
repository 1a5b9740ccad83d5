// What the titled grid writes into its cells: row numbers in the first column.
#pragma once

#include <string>

#include "platform/grid_cells.h"

namespace kordalia {

// The number of a row as the first column shows it: decimal, right-aligned in
// at least two characters (" 1", "10", "123").
std::string RowNumberText(int row);

// From firstRow to the last row: column 0 := the row's number when numbering
// is on, else the empty string.
void RenumberRows(TGridCells& cells, int firstRow, bool numbering);

}  // namespace kordalia
