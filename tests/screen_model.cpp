/*
 * Turns a byte stream into the state of a terminal screen and notes the first thing in it that
 * terminals handle differently. Bytes enter through `feed`, whose reader state survives between
 * calls, and go on to `control`, `sequence` or `take`; the last hands a character to `put` or,
 * when it has no width, to `join`. Rows lie in a ring that starts at `top`, so screen rows are
 * looked up through `rowIndex`, and `reach_` bounds how far each row may hold anything but blanks.
 * `resize` and `reflow` unroll the ring with `lines`, rebuild the rows and put them back with
 * `store`.
 */
#include "screen_model.h"

#include <algorithm>
#include <cstddef>

#include "editor/screen.h"
#include "editor/utf8.h"

namespace {

using Step = editor::Utf8Reader::Step;

}  // namespace

// `reach_` is still empty here, so `reset` finds no old cells to blank and only sizes the buffers.
Screen::Screen(int columns, int rowCount) {
    reset(columns, rowCount);
}

void Screen::reset(int columns, int rowCount) {
    width = std::max(columns, 1);
    height = std::max(rowCount, 1);
    // Only the cells that may have been written are blanked again; the rest
    // are blank already, and so are the cells added.
    for (std::size_t r = 0; r < reach_.size(); ++r) {
        // The old rows sit `rowWidth` apart, not `width`, which already holds the new size; that
        // is why `rowWidth` is updated only after this loop.
        const auto begin = grid.begin() + static_cast<std::ptrdiff_t>(r * rowWidth);
        std::fill(begin, begin + reach_[r], Cell{});
    }
    rowWidth = static_cast<std::size_t>(width);
    grid.resize(rowWidth * static_cast<std::size_t>(height));
    reach_.assign(static_cast<std::size_t>(height), 0);
    wraps_.assign(static_cast<std::size_t>(height), 0);
    top = 0;
    // Can go only because the cells were blanked above: a cell that still had a `markCount` would
    // index into an emptied string.
    marks.clear();
    cursorX = 0;
    cursorY = 0;
    pending = false;
    scrolledOff = 0;
    history.clear();
    cleared = 0;
    problem.clear();
    fed = 0;
    state = State::Text;
    utf8.reset();
    parameters[0] = 0;
    parameters[1] = 0;
    parameterCount = 0;
    pen = 0;
    badSequence = false;
}

// A character or sequence may be split anywhere between two calls, as `state`, `utf8` and the
// parameters are members. `fed` is raised before the byte is looked at, so a fault's position
// counts from 1.
void Screen::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        ++fed;
        if (state == State::Escape) {
            state = State::Text;
            if (b == '[') {
                state = State::Sequence;
                parameters[0] = parameters[1] = 0;
                // One parameter, worth 0, is there from the start: ESC [ m therefore reads as ESC
                // [ 0 m, and ESC [ K as ESC [ 0 K.
                parameterCount = 1;
                badSequence = false;
            } else {
                flag("an escape sequence other than ESC [");
            }
            continue;
        }
        if (state == State::Sequence) {
            if (b >= '0' && b <= '9') {
                if (parameterCount <= 2) {
                    int& p = parameters[parameterCount - 1];
                    // The cap keeps a long run of digits from overflowing: the largest value
                    // worked out is 9999 * 10 + 9 = 99999.
                    p = std::min(p * 10 + (b - '0'), 9999);
                }
            } else if (b == ';') {
                // The first ';' takes the count from 1 to 2, the second marks the sequence as bad.
                // Since a bad one never reaches `sequence`, the loop in `setStyle` can run to
                // `parameterCount` without passing the end of `parameters`.
                badSequence = badSequence || parameterCount == 2;
                ++parameterCount;
            } else if (b >= 0x40 && b <= 0x7e) {
                state = State::Text;
                if (badSequence) {
                    flag("a control sequence with unknown parameters");
                } else {
                    sequence(static_cast<char>(b));
                }
            } else {
                // The sequence is still read to its final byte, so that its tail is not drawn as
                // text: in ESC [ ? 25 l the '?' marks it bad, the digits are taken as usual, and
                // the 'l' ends it with one fault.
                badSequence = true;  // a private marker, an intermediate, a control
                if (b < 0x20 || b > 0x7e) {
                    state = State::Text;
                    flag("a control sequence cut by a control character");
                }
            }
            continue;
        }
        if (utf8.partway()) {
            const Step step = utf8.feed(b);
            if (step == Step::Character) {
                take(utf8.character());
            } else if (step == Step::Invalid) {
                flag("invalid UTF-8");
            }
            // On `CutShort` the byte is not part of the broken character, so it falls through to
            // be read afresh below, where it may be an ESC, a control, a letter or the start of
            // another character.
            if (step != Step::CutShort) {
                continue;
            }
            flag("a UTF-8 character cut short");
        }
        if (b == 0x1b) {
            state = State::Escape;
        } else if (b < 0x20 || b == 0x7f) {
            control(b);
        } else if (b < 0x80) {
            take(b);
        } else if (utf8.feed(b) == Step::Invalid) {
            flag("invalid UTF-8");
        }
    }
}

// Later faults are dropped, since they may merely follow from the first, after which the model and
// a real terminal can differ.
void Screen::flag(const char* what) {
    if (problem.empty()) {
        problem.append(what).append(" at byte ").append(std::to_string(fed));
    }
}

void Screen::control(char32_t c) {
    switch (c) {
    case '\r':
        cursorX = 0;
        pending = false;
        break;
    case '\n':
        // Flagged, yet still carried out, so the model stays in a defined state. The column is
        // kept: a line feed alone does not return to column 0.
        if (pending) {
            flag("a line feed while a wrap is pending");
        }
        pending = false;
        lineFeed();
        break;
    case '\b':
        if (pending) {
            flag("a backspace while a wrap is pending");
        }
        cursorX = std::max(cursorX - 1, 0);
        pending = false;
        break;
    case '\a': break;
    default: flag("a control character"); break;
    }
}

// Parameters apply from left to right and add up until a 0 clears them: ESC [ 4;31 m leaves
// UNDERLINE | RED, which `styles` shows as 'r'.
void Screen::setStyle() {
    for (int i = 0; i < parameterCount; ++i) {
        switch (parameters[i]) {
        case 0: pen = 0; break;
        case 2: pen |= FAINT; break;
        case 4: pen |= UNDERLINE; break;
        case 31: pen |= RED; break;
        default: flag("a style other than plain, faint, underlined or red"); break;
        }
    }
}

void Screen::sequence(char final) {
    // Handled before the rest because a style change must leave `pending` as it is, while the
    // other sequences that are carried out clear it at the end.
    if (final == 'm') {
        setStyle();
        return;
    }
    // A missing count and a count of 0 both mean 1 for moves, inserts and deletes. The erases read
    // `parameters[0]` itself, where 0 is a kind of its own.
    const int n = std::max(parameters[0], 1);
    if (parameterCount > 1 && final != 'H') {
        flag("a control sequence with unknown parameters");
        return;
    }
    if (pending && final != 'H') {
        flag("a cursor move, an erase, an insert or a delete while a wrap is pending");
    }
    switch (final) {
    case 'A': cursorY = std::max(cursorY - n, 0); break;
    case 'B': cursorY = std::min(cursorY + n, height - 1); break;
    case 'C': cursorX = std::min(cursorX + n, width - 1); break;
    case 'D': cursorX = std::max(cursorX - n, 0); break;
    case 'H':
        // Positions count from 1 on the wire and from 0 here, and are clamped to the screen: on 24
        // rows, ESC [ 99;5 H gives row 23, column 4, and ESC [ H gives row 0, column 0.
        cursorY = std::min(std::max(parameters[0], 1), height) - 1;
        cursorX = std::min(std::max(parameterCount > 1 ? parameters[1] : 1, 1), width) - 1;
        break;
    case 'K':
        switch (parameters[0]) {
        case 0: erase(cursorY, cursorX, width); break;
        case 1: erase(cursorY, 0, cursorX + 1); break;
        case 2: erase(cursorY, 0, width); break;
        default: flag("an erase in line of an unknown kind"); break;
        }
        break;
    case 'J':
        if ((parameters[0] == 0 && cursorX == 0 && cursorY == 0) || parameters[0] == 2) {
            // Must come before the erase below, which destroys the rows it copies.
            keepScreen();  // the whole screen erased: tmux and GNU screen keep a copy
        }
        switch (parameters[0]) {
        case 0:
            erase(cursorY, cursorX, width);
            for (int y = cursorY + 1; y < height; ++y) {
                erase(y, 0, width);
            }
            break;
        case 1:
            for (int y = 0; y < cursorY; ++y) {
                erase(y, 0, width);
            }
            erase(cursorY, 0, cursorX + 1);
            break;
        case 2:
            for (int y = 0; y < height; ++y) {
                erase(y, 0, width);
            }
            marks.clear();  // no cell refers to any now
            break;
        default: flag("an erase in display of an unknown kind"); break;
        }
        break;
    case '@': insert(n); break;
    case 'P': remove(n); break;
    default: flag("a control sequence that is not a move, an erase, an insert or a delete"); break;
    }
    pending = false;
}

// Tells whether a cut between columns `x - 1` and `x` would split a character. An `x` equal to
// `width` is the row's end, where nothing can be split, and must not be used as an index.
bool Screen::cutsWide(int x) {
    if (x > 0 && x < width && cells(cursorY)[static_cast<std::size_t>(x)].half == 2) {
        flag("an insert or a delete that cuts a wide character in two");
        return true;
    }
    return false;
}

void Screen::insert(int n) {
    // The cells from the cursor on move right, those pushed past the last
    // column are lost, and blanks come in at the cursor, which stays.
    n = std::min(n, width - cursorX);
    // There are two places to cut: at the cursor, where blanks push in, and at the first cell
    // lost. With width 10 and n 3, cells 7 to 9 go; if 7 is a right half, its left half would be
    // stranded in column 9.
    if (cutsWide(cursorX) || cutsWide(width - n)) {
        return;
    }
    const std::span<Cell> row = cells(cursorY);
    std::move_backward(row.begin() + cursorX, row.end() - n, row.end());
    std::fill(row.begin() + cursorX, row.begin() + cursorX + n, Cell{});
    // The written part moves right along with its cells. When it ends at or before the cursor,
    // only blanks have moved and the bound still holds.
    int& written = reach_[rowIndex(cursorY)];
    if (written > cursorX) {
        written = std::min(written + n, width);
    }
}

// `reach_` is left alone: cells only move left, so the old bound may now be larger than needed but
// is never too small.
void Screen::remove(int n) {
    // The cells from the cursor on move left over the `n` deleted, and
    // blanks come in at the row's end; the cursor stays.
    n = std::min(n, width - cursorX);
    if (cutsWide(cursorX) || cutsWide(cursorX + n)) {
        return;
    }
    const std::span<Cell> row = cells(cursorY);
    std::move(row.begin() + cursorX + n, row.end(), row.begin() + cursorX);
    std::fill(row.end() - n, row.end(), Cell{});
}

void Screen::take(char32_t c) {
    // Has to come before `columnsOf`, which gives these characters two columns for their ^X form,
    // so they would otherwise be drawn as wide ones.
    if (c >= 0x80 && c < 0xa0) {
        flag("a C1 control character");
        return;
    }
    const int columns = editor::columnsOf(c);
    if (columns == 0) {
        join(c);
    } else {
        put(c, columns);
    }
}

void Screen::put(char32_t c, int columns) {
    if (pending) {
        // The flag is set before `lineFeed`, because a scroll turns the ring and `cursorY` would
        // then name the new, blank row.
        wrapped(cursorY) = 1;
        cursorX = 0;
        pending = false;
        lineFeed();
    }
    if (columns == 2 && width == 1) {
        flag("a wide character on a screen one column wide");
        return;
    }
    if (columns == 2 && cursorX == width - 1) {
        // It does not fit: xterm and tmux take it to the next row, the last
        // column as it was; others cut it.
        flag("a wide character in the last column");
        wrapped(cursorY) = 1;
        cursorX = 0;
        lineFeed();
    }
    // Overwriting one half of a wide character must clear the other half too. `blank` also resets
    // the cell's marks, so the new character does not inherit the old one's.
    blank(cursorY, cursorX);
    if (columns == 2) {
        blank(cursorY, cursorX + 1);
    }
    const std::span<Cell> row = cells(cursorY);
    Cell& cell = row[static_cast<std::size_t>(cursorX)];
    cell.c = c;
    cell.half = columns == 2 ? 1 : 0;
    cell.style = pen;
    if (columns == 2) {
        row[static_cast<std::size_t>(cursorX) + 1].half = 2;
        row[static_cast<std::size_t>(cursorX) + 1].style = pen;
    }
    int& written = reach_[rowIndex(cursorY)];
    written = std::max(written, cursorX + columns);
    cursorX += columns;
    // The cursor stays on the last column until another character comes. With width 5, a wide
    // character at column 3 makes `cursorX` 5, which becomes 4 with a wrap pending.
    if (cursorX >= width) {
        cursorX = width - 1;
        pending = true;
    }
}

void Screen::join(char32_t mark) {
    // With a wrap pending the cursor is still on the character just written, otherwise one column
    // past it. If that cell is a right half, the mark goes to the left one, which holds the
    // character.
    int x = pending ? cursorX : cursorX - 1;
    if (x < 0) {
        return;  // nothing before it on the row: the terminal drops it
    }
    const std::span<Cell> row = cells(cursorY);
    if (row[static_cast<std::size_t>(x)].half == 2 && x > 0) {
        --x;
    }
    Cell& cell = row[static_cast<std::size_t>(x)];
    if (cell.c == 0) {
        return;
    }
    // A cell's marks must be contiguous in `marks`, and only the run at the very end can grow.
    // Other runs are copied there first; the old copy is left unused until `marks` is cleared.
    if (cell.markCount == 0) {
        cell.marks = static_cast<std::uint32_t>(marks.size());
    } else if (cell.marks + cell.markCount != marks.size()) {
        // Its marks are not the last ones: they move to the end, to grow there.
        const std::size_t from = cell.marks;
        cell.marks = static_cast<std::uint32_t>(marks.size());
        marks.reserve(marks.size() + cell.markCount + 1);
        for (std::size_t i = 0; i < cell.markCount; ++i) {
            marks.push_back(marks[from + i]);
        }
    }
    marks.push_back(mark);
    ++cell.markCount;
}

// Blanks the cell and, when it is half of a wide character, its partner, so no lone half is left
// behind.
void Screen::blank(int y, int x) {
    const std::span<Cell> row = cells(y);
    const auto at = static_cast<std::size_t>(x);
    if (row[at].half == 1 && at + 1 < row.size()) {
        row[at + 1] = Cell{};
    } else if (row[at].half == 2 && at > 0) {
        row[at - 1] = Cell{};
    }
    row[at] = Cell{};
}

// Erases columns `from` up to but not including `to`. Work stops at the row's `reach_`, which
// drops to `from` when the erase covers the rest of what was written.
void Screen::erase(int y, int from, int to) {
    int& written = reach_[rowIndex(y)];
    if (from < to && from < written) {
        // The halves of wide characters cut by either end go too; past the
        // cells written, every cell is blank already.
        blank(y, from);
        if (to - 1 < written) {
            blank(y, to - 1);
        }
        const std::span<Cell> row = cells(y);
        std::fill(row.begin() + from, row.begin() + std::min(to, written), Cell{});
        if (to >= written) {
            written = from;
        }
    }
    if (from == 0 && to == width) {
        wrapped(y) = 0;
        if (y > 0) {
            wrapped(y - 1) = 0;  // nothing wraps into an erased row
        }
    }
}

void Screen::keep(int count) {
    for (int y = 0; y < count && y < height; ++y) {
        history.push_back(row(y));
    }
}

void Screen::keepScreen() {
    int last = height - 1;
    // A row holding only spaces counts as blank here, since `row` strips them.
    while (last >= 0 && row(last).empty()) {
        --last;
    }
    keep(last + 1);
    cleared += last >= 0 ? 1 : 0;
}

// Keeps the column. On the last row the ring turns instead of cells being moved: with 3 rows and
// `top` 2, `top` becomes 0, and the bottom row is then index 2, the former top row, which is
// blanked for reuse. `keep` has to copy that row before `top` changes.
void Screen::lineFeed() {
    if (cursorY + 1 < height) {
        ++cursorY;
        return;
    }
    keep(1);
    top = rowIndex(1);  // the top row becomes the bottom one
    const std::span<Cell> last = cells(height - 1);
    int& written = reach_[rowIndex(height - 1)];
    std::fill(last.begin(), last.begin() + written, Cell{});
    written = 0;
    wrapped(height - 1) = 0;
    ++scrolledOff;
}

std::vector<Screen::Line> Screen::lines() const {
    std::vector<Line> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::span<const Cell> row = cells(y);
        rows[static_cast<std::size_t>(y)] = {{row.begin(), row.end()}, wraps_[rowIndex(y)] != 0};
    }
    return rows;
}

// Needs at least one row, and rows of equal length, as the first one sets the width for all. The
// ring starts again at index 0.
void Screen::store(const std::vector<Line>& rows) {
    height = static_cast<int>(rows.size());
    width = static_cast<int>(rows.front().cells.size());
    top = 0;
    rowWidth = static_cast<std::size_t>(width);
    grid.clear();
    wraps_.clear();
    for (const Line& row : rows) {
        grid.insert(grid.end(), row.cells.begin(), row.cells.end());
        wraps_.push_back(row.wrapped ? 1 : 0);
    }
    reach_.assign(rows.size(), width);  // any cell may be written
}

void Screen::resize(int columns, int rowCount) {
    std::vector<Line> lines = this->lines();
    const int newWidth = std::max(columns, 1);
    const int newHeight = std::max(rowCount, 1);
    for (Line& line : lines) {
        // The last column kept would hold a left half whose right half is cut away, so the
        // character is dropped whole.
        if (newWidth < width && line.cells[static_cast<std::size_t>(newWidth - 1)].half == 1) {
            line.cells[static_cast<std::size_t>(newWidth - 1)] = Cell{};
        }
        line.cells.resize(static_cast<std::size_t>(newWidth));
        line.wrapped = false;
    }
    width = newWidth;
    if (cursorY >= newHeight) {
        // Just enough rows leave at the top to put the cursor on the last one: from row 5 to a
        // height of 4, 2 rows go into the scrollback and the cursor ends on row 3. Rows cut at the
        // bottom are not kept there.
        const int off = cursorY - newHeight + 1;
        for (int y = 0; y < off; ++y) {
            history.push_back(shown(lines[static_cast<std::size_t>(y)].cells));
        }
        lines.erase(lines.begin(), lines.begin() + off);
        scrolledOff += off;
        cursorY -= off;
    }
    lines.resize(static_cast<std::size_t>(newHeight));
    // Rows added by the `resize` above have no cells yet, and `store` needs them all equally long.
    for (Line& line : lines) {
        line.cells.resize(static_cast<std::size_t>(newWidth));
    }
    store(lines);
    cursorX = std::min(cursorX, width - 1);
    pending = false;
}

void Screen::reflow(int columns) {
    const std::vector<Line> lines = this->lines();
    const int newWidth = std::max(columns, 1);
    std::vector<Line> laid;
    int newY = 0;
    int newX = 0;
    bool newPending = false;
    for (std::size_t y = 0; y < lines.size();) {
        // One line: this row and those it wrapped into.
        std::vector<Cell> cells;
        int cursorAt = -1;  // the cursor's place in `cells`, when it is in this line
        for (bool more = true; more && y < lines.size(); ++y) {
            const Line& line = lines[y];
            std::size_t used = line.cells.size();
            // Trailing blanks are not part of the line. This also removes the gap left when a wide
            // character did not fit in the last column, so the text on either side of the wrap
            // joins up again.
            while (used > 0 && line.cells[used - 1].c == 0 && line.cells[used - 1].half == 0) {
                --used;
            }
            if (static_cast<int>(y) == cursorY) {
                // A pending wrap counts as one place further, just after the last character. With
                // width 10, a cursor on column 2 of a line's second row, after a full first row,
                // is at 12.
                cursorAt = static_cast<int>(cells.size()) + cursorX + (pending ? 1 : 0);
            }
            cells.insert(cells.end(), line.cells.begin(),
                         line.cells.begin() + static_cast<std::ptrdiff_t>(used));
            more = line.wrapped;
        }
        laid.emplace_back();
        laid.back().cells.resize(static_cast<std::size_t>(newWidth));
        int x = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].half == 2) {
                continue;
            }
            const int columnsTaken = cells[i].half == 1 ? 2 : 1;
            // The test on `x` keeps a wide character on a one-column screen from opening a new row
            // when the current one is still empty.
            if (x + columnsTaken > newWidth && x > 0) {
                laid.back().wrapped = true;
                laid.emplace_back();
                laid.back().cells.resize(static_cast<std::size_t>(newWidth));
                x = 0;
            }
            if (static_cast<int>(i) == cursorAt) {
                newY = static_cast<int>(laid.size()) - 1;
                newX = x;
                newPending = false;
            }
            std::vector<Cell>& row = laid.back().cells;
            if (columnsTaken > newWidth) {
                ++x;  // a wide character on one column is not shown
                continue;
            }
            row[static_cast<std::size_t>(x)] = cells[i];
            if (columnsTaken == 2) {
                row[static_cast<std::size_t>(x) + 1] = cells[i + 1];
            }
            x += columnsTaken;
        }
        if (cursorAt == static_cast<int>(cells.size())) {
            // Just after the end of its line: on its last row, waiting to wrap when full.
            newY = static_cast<int>(laid.size()) - 1;
            newX = std::min(x, newWidth - 1);
            // Twelve cells with the cursor at 12 show both cases: on width 5 they end as row 2,
            // column 2, with no wrap pending; on width 6 the second row is full, so the cursor
            // stays on column 5 with one pending.
            newPending = x == newWidth;
        }
        if (cursorAt > static_cast<int>(cells.size())) {
            // Beyond the end of its line: as far past it, on the same row.
            newY = static_cast<int>(laid.size()) - 1;
            newX = std::min(x + cursorAt - static_cast<int>(cells.size()), newWidth - 1);
            newPending = false;
        }
    }
    if (laid.size() > lines.size()) {
        // The cursor is kept on the screen, at its top row at worst.
        const int off = std::min(static_cast<int>(laid.size() - lines.size()), newY);
        for (int y = 0; y < off; ++y) {
            history.push_back(shown(laid[static_cast<std::size_t>(y)].cells));
        }
        laid.erase(laid.begin(), laid.begin() + off);
        scrolledOff += off;
        newY -= off;
    }
    laid.resize(static_cast<std::size_t>(height));
    for (Line& line : laid) {
        line.cells.resize(static_cast<std::size_t>(newWidth));
    }
    store(laid);
    cursorY = newY;
    cursorX = newX;
    // Set last, together with the cursor, because the loop above still reads the old position and
    // pending flag.
    pending = newPending;
}

void Screen::appendCell(std::string& out, const Cell& cell, char32_t shown) const {
    editor::appendUtf8(out, shown);
    for (std::size_t i = 0; i < cell.markCount; ++i) {
        editor::appendUtf8(out, marks[cell.marks + i]);
    }
}

std::string Screen::styles(int r) const {
    std::string out;
    for (const Cell& cell : cells(r)) {
        // The right half adds no letter, so the letters line up with characters, not columns, as
        // in `row`.
        if (cell.half == 2) {
            continue;
        }
        switch (cell.style) {
        case 0: out += ' '; break;
        case FAINT: out += 'h'; break;
        case UNDERLINE: out += 'u'; break;
        case UNDERLINE | RED: out += 'r'; break;
        default: out += '?'; break;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string Screen::row(int r) const {
    return shown(cells(r));
}

std::string Screen::shown(std::span<const Cell> cells) const {
    std::string out;
    for (const Cell& cell : cells) {
        if (cell.half == 2) {
            continue;
        }
        // Blank cells become spaces so that later text keeps its place. Spaces that were really
        // written are stripped at the end as well, unless a combining mark follows them.
        appendCell(out, cell, cell.c == 0 ? U' ' : cell.c);
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string Screen::text(int first, int last) const {
    std::string out;
    for (int r = std::max(first, 0); r <= last && r < height; ++r) {
        const std::span<const Cell> row = cells(r);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const Cell& cell = row[x];
            // Skips cells never written, but a written space has `c` set to ' ' and stays, so the
            // result can be compared with the text that was sent.
            if (cell.half == 2 || cell.c == 0) {
                continue;
            }
            appendCell(out, cell, cell.c);
        }
    }
    return out;
}

std::string Screen::textBeforeCursor(int first) const {
    std::string out;
    for (int r = std::max(first, 0); r <= cursorY; ++r) {
        const std::span<const Cell> row = cells(r);
        // On the cursor's row the cell under the cursor is left out, except with a wrap pending,
        // when it holds the last character written: on width 5 the end is then 4 + 1 = 5.
        const std::size_t end =
            r < cursorY ? row.size() : static_cast<std::size_t>(cursorX + (pending ? 1 : 0));
        for (std::size_t x = 0; x < end; ++x) {
            const Cell& cell = row[x];
            if (cell.half == 2 || cell.c == 0) {
                continue;
            }
            appendCell(out, cell, cell.c);
        }
    }
    return out;
}
