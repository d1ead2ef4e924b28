// The one-row painter, for a terminal that cannot move the cursor (TERM
// dumb, empty or unset): the line on one row, drawn with CR, backspace and
// spaces, scrolled sideways around the cursor as readline's is there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/screen_layout.h"

namespace editor {

class RowPainter {
public:
    // Appends to `out` what takes the row from the last drawing to `layout`,
    // laid out on one row: `fresh`, from the row's first column, over what
    // was drawn there when `drawn` (on another width, maybe); otherwise from
    // the last drawing, whose cursor was at `lastCursor`.
    void draw(const Layout& layout, bool fresh, bool drawn, Place lastCursor, std::string& out);

private:
    // What is shown of the line on the row.
    struct View {
        int offset = 0;                  // the first column of the line that is shown
        std::string row;                 // the bytes shown
        std::vector<std::size_t> cells;  // where each column starts in `row`, and its end
    };
    View view;  // what is to be shown, then what was
    View lastView;
};

}  // namespace editor
