// The predictions for a terminal whose width changed. On one that cuts its
// rows, the line's rows stay where they were and the cursor on its row; on
// one that wraps them again, the cells of the rows that wrapped into one
// another are laid out anew on the new width, and the cursor follows its
// character. Until an answer tells the kinds apart, the painter is told the
// fewer rows up of the two, which erases nothing written before the line.
#include "editor/screen_resize.h"

#include <algorithm>
#include <utility>

namespace editor {

Place rewrapped(const Layout& layout, int from, int width) {
    // On a terminal that wraps the rows again, the cells from the first column of the
    // row they start on to the cursor's are laid out on the new width, a
    // wide character that does not fit going on to the next row. Each row
    // before the cursor's holds the width in cells, spaces filled in included.
    const Layout& d = layout;
    const Place cursor = d.cursor;
    int y = 0;
    int x = 0;
    const auto cell = [&](int columns) {
        columns = std::min(columns, width);
        if (x + columns > width) {
            ++y;
            x = 0;
        }
        x += columns;
    };
    int row = from;
    int filled = 0;  // where the glyphs of `row` end
    for (std::size_t i = d.firstOnRow(row); i < d.count(); ++i) {
        const Glyph glyph = d.glyph(i);
        if (glyph.row > cursor.row || (glyph.row == cursor.row && glyph.column >= cursor.column)) {
            break;
        }
        if (glyph.row != row) {
            for (; filled < d.width; ++filled) {
                cell(1);
            }
            row = glyph.row;
            filled = 0;
        }
        cell(glyph.columns);
        filled = glyph.column + glyph.columns;
    }
    if (cursor.row != row) {
        for (; filled < d.width; ++filled) {
            cell(1);  // the row before the cursor's, up to its end
        }
    }
    // The cursor's own cell: a glyph, or the space after a full row; past the
    // last cell on its row it is taken to stay on that row, the fewer rows.
    const std::size_t under = d.firstOnRow(cursor.row + 1);
    int columns = 0;
    for (std::size_t i = d.firstOnRow(cursor.row); i < under; ++i) {
        const Glyph glyph = d.glyph(i);
        if (glyph.column == cursor.column) {
            columns = std::min(glyph.columns, width);
        }
    }
    if (columns == 0 && cursor.column == 0 && cursor.row > from) {
        columns = 1;
    }
    if (columns > 0 && x + columns > width) {
        ++y;
        x = 0;
    }
    return {y, std::min(x, width - 1)};
}

bool rewrappedAbove(const Layout& layout, const Start& move) {
    if (move.screenRow < 0 || move.rewrapped.row != layout.cursor.row) {
        return false;  // not there, or not laid out as the terminal has it
    }
    // The window's top row must start with a glyph of its own, not with the
    // rest of a row above that a wide character did not fill.
    const std::size_t first = layout.firstOnRow(layout.cursor.row - move.screenRow);
    if (first == 0 || first >= layout.count()) {
        return first == 0;
    }
    const Glyph before = layout.glyph(first - 1);
    return before.column + before.columns == layout.width;
}

void Resize::answered(int row, int column) {
    answer = {std::max(row, 1) - 1, std::max(column, 1) - 1};
}

Start Resize::rowsUp(const Layout& layout, int from, Place cursor, int width, int rows) {
    // On a terminal that cuts its rows, the line's rows stay where they
    // were, and the cursor keeps its row, its column clamped to the width.
    const int cut = cursor.row;
    const int cutColumn = std::min(cursor.column, width - 1);
    const Place wrapped = rewrapped(layout, from, width);
    const Place reported = std::exchange(answer, {-1, -1});
    if (kind == Kind::Unknown && reported.column >= 0 && cutColumn != wrapped.column) {
        if (reported.column == cutColumn) {
            kind = Kind::Cuts;
        } else if (reported.column == wrapped.column) {
            kind = Kind::Rewraps;
        }
    }
    // Unknown: the fewer of the two, which erases nothing before the line.
    const int up = kind == Kind::Cuts      ? cut
                   : kind == Kind::Rewraps ? wrapped.row
                                           : std::min(cut, wrapped.row);
    // The window's top is as far as the cursor can go (rows of the line may
    // have gone off it).
    const int top = reported.row >= 0 ? reported.row : rows - 1;
    Start r{std::clamp(up, 0, top), kind != Kind::Unknown && up <= top, {-1, -1}, -1};
    if (kind == Kind::Rewraps && up > top && reported.row >= 0 && from == 0) {
        // tmux keeps the cursor's row, and what no longer fits above it
        // goes off the top: the line's first rows, wrapped again, are there.
        r.rewrapped = {wrapped.row, reported.column};
        r.screenRow = reported.row;
    }
    return r;
}

}  // namespace editor
