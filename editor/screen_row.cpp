// The one-row painter. The row shows the columns of the line that fit before
// the last one, around the cursor; the view moves by half of them when the
// cursor goes past either edge. A key sends backspaces or CR to the first
// column that differs, what follows from there, spaces over what is left of
// the last drawing, and backspaces to the cursor.
#include "editor/screen_row.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace editor {

void RowPainter::draw(const Layout& layout, bool fresh, bool drawn, Place lastCursor,
                      std::string& out) {
    const Layout& d = layout;
    View& v = view;
    const View& last = lastView;
    const int span = d.width - 1;
    const int cursor = d.cursor.column;
    v.offset = drawn ? last.offset : 0;
    if (d.end.column <= span) {
        v.offset = 0;
    } else if (cursor < v.offset || cursor > v.offset + span) {
        v.offset = std::max(0, cursor - span / 2);
    }
    v.row.clear();
    v.cells.clear();
    // The glyphs are in one row, in order: those shown are one run of them.
    const std::size_t shownFirst = partitionPoint(
        d.count(), [&](std::size_t i) { return d.glyph(i); },
        [&](const Glyph& glyph) { return glyph.column - v.offset + glyph.columns <= 0; });
    for (std::size_t i = shownFirst; i < d.count(); ++i) {
        const Glyph glyph = d.glyph(i);
        const int column = glyph.column - v.offset;
        if (column >= span) {
            break;
        }
        if (column < 0 || column + glyph.columns > span) {
            for (int c = std::max(column, 0); c < std::min(column + glyph.columns, span); ++c) {
                v.cells.push_back(v.row.size());
                v.row += ' ';  // a wide character cut by an edge
            }
            continue;
        }
        v.cells.push_back(v.row.size());
        v.row.append(glyph.bytes);
        if (glyph.columns == 2) {
            v.cells.push_back(v.row.size());
        }
    }
    const auto shownColumns = static_cast<int>(v.cells.size());
    v.cells.push_back(v.row.size());
    const int target = cursor - v.offset;

    const auto cell = [](const View& drawing, int column) {
        const auto c = static_cast<std::size_t>(column);
        return std::string_view(drawing.row)
            .substr(drawing.cells[c], drawing.cells[c + 1] - drawing.cells[c]);
    };
    int from = 0;
    int lastColumns = 0;
    if (fresh) {
        out += '\r';
        if (drawn) {
            lastColumns = std::min(static_cast<int>(last.cells.size()) - 1, span);  // a new width
        }
    } else {
        lastColumns = static_cast<int>(last.cells.size()) - 1;
        const int common = std::min(lastColumns, shownColumns);
        while (from < common && cell(last, from) == cell(v, from)) {
            ++from;
        }
        const int now = lastCursor.column - last.offset;
        if (from == 0 && now > 1) {
            out += '\r';
        } else if (from <= now) {
            out.append(static_cast<std::size_t>(now - from), '\b');
        } else {
            out.append(
                v.row, v.cells[static_cast<std::size_t>(now)],
                v.cells[static_cast<std::size_t>(from)] - v.cells[static_cast<std::size_t>(now)]);
        }
    }
    out.append(v.row, v.cells[static_cast<std::size_t>(from)], std::string::npos);
    int column = shownColumns;
    if (lastColumns > column) {
        out.append(static_cast<std::size_t>(lastColumns - column), ' ');
        column = lastColumns;
    }
    out.append(static_cast<std::size_t>(column - target), '\b');
    std::swap(view, lastView);
}

}  // namespace editor
