/*
 * Formats row numbers with snprintf's "%2d" and writes them, or empty strings, into column 0 of a
 * grid's rows.
 */
#include "controls/title_grid_logic.h"

#include <algorithm>
#include <cstdio>

namespace kordalia {

std::string RowNumberText(int row) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", row);
    return text;
}

void RenumberRows(TGridCells& cells, int firstRow, bool numbering) {
    if (cells.ColCount() == 0) return;
    for (int r = std::max(firstRow, 0); r < cells.RowCount(); ++r)
        cells.SetCell(0, r, numbering ? RowNumberText(r) : std::string());
}

}  // namespace kordalia
