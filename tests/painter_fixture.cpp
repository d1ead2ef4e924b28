#include "painter_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "editor/utf8.h"

namespace onscreen {

using editor::columnsOf;
using editor::shown;

Terminal::Terminal(int width, bool dumb, int height, int above)
    : screen(width, height), painter(dumb) {
    for (int i = 0; i < above; ++i) {
        screen.feed(".\r\n");
    }
    screen.feed("~\r\n");
}

void Terminal::draw(std::string_view prompt, std::string_view text, std::size_t cursor) {
    sent.clear();
    painter.draw(prompt, text, cursor, screen.columns(), screen.rows(), sent);
    screen.feed(sent);
}

void Terminal::finish() {
    sent.clear();
    painter.finish(sent);
    screen.feed(sent);
}

std::string drawnAt(std::string_view text, int width) {
    const std::string glyphs = shown(text, width);
    std::string out;
    int column = 0;
    for (std::size_t at = 0; at < glyphs.size();) {
        const auto lead = static_cast<unsigned char>(glyphs[at]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t c = bytes == 1 ? lead : lead & (0x7fu >> bytes);
        for (std::size_t i = 1; i < bytes; ++i) {
            c = (c << 6) | (static_cast<unsigned char>(glyphs[at + i]) & 0x3fu);
        }
        // A control character, drawn as ^X, is one glyph of two columns.
        const bool caret = c == U'^' && at + 1 < glyphs.size();
        const std::size_t length = caret ? 2 : bytes;
        const int columns = caret ? 2 : columnsOf(c);
        if (column + columns > width) {
            out.append(static_cast<std::size_t>(width - column), ' ');
            column = 0;
        }
        column = (column + columns) % width;
        out.append(glyphs, at, length);
        at += length;
    }
    return out;
}

void expectShown(const Terminal& t, std::string_view prompt, std::string_view text,
                 std::size_t cursor) {
    const Screen& screen = t.screen;
    ASSERT_TRUE(screen.ok()) << screen.fault();
    int first = 0;
    while (first < screen.rows() && screen.row(first) != "~") {
        ++first;
    }
    if (first < screen.rows()) {
        EXPECT_EQ(screen.text(0, first - 1), std::string(static_cast<std::size_t>(first), '.'));
        ++first;
    } else {
        EXPECT_GT(screen.scrolled(), 0) << "the row above is gone";
        first = 0;
    }
    const std::string line = std::string(prompt).append(text);
    // A space may follow the line, on the row after a full one.
    const auto trimmed = [](std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    EXPECT_EQ(trimmed(screen.text(first, screen.rows() - 1)),
              trimmed(drawnAt(line, screen.columns())));
    // Before a wide character that went on to the next row, the space
    // that filled the row is before the cursor too.
    const std::string before = screen.textBeforeCursor(first);
    const std::string expected = drawnAt(line.substr(0, prompt.size() + cursor), screen.columns());
    if (before != expected + " " || drawnAt(line, screen.columns()).rfind(before, 0) != 0) {
        EXPECT_EQ(before, expected);
    }
    EXPECT_FALSE(screen.wrapPending());
}

int columnsIn(std::string_view text) {
    int columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const editor::Utf8Character c = editor::decodeUtf8(text, at);
        columns += columnsOf(c.code);
        at += std::max<std::size_t>(c.length, 1);
    }
    return columns;
}

std::vector<std::string> rowsDrawn(std::string_view line, int width) {
    const std::string drawn = drawnAt(line, width);
    std::vector<std::string> rows(1);
    int column = 0;
    for (std::size_t at = 0; at < drawn.size();) {
        const editor::Utf8Character c = editor::decodeUtf8(drawn, at);
        const std::size_t length = std::max<std::size_t>(c.length, 1);
        const int columns = columnsOf(c.code);
        if (columns > 0 && column == width) {
            rows.emplace_back();
            column = 0;
        }
        rows.back().append(drawn, at, length);
        column += columns;
        at += length;
    }
    if (column == width) {
        rows.emplace_back();  // where the cursor goes after a full last row
    }
    for (std::string& row : rows) {
        row.erase(row.find_last_not_of(' ') + 1);
    }
    return rows;
}

void expectWindow(const Terminal& t, std::string_view prompt, std::string_view text,
                  std::size_t cursor) {
    const Screen& screen = t.screen;
    ASSERT_TRUE(screen.ok()) << screen.fault();
    const int width = screen.columns();
    const std::string line = std::string(prompt).append(text);
    const std::vector<std::string> rows = rowsDrawn(line, width);
    // The cursor is where the next glyph goes, after the space that fills a
    // row before a wide one that does not fit.
    std::size_t next = prompt.size() + cursor;
    if (cursor < text.size()) {
        next += std::max<std::size_t>(editor::decodeUtf8(line, next).length, 1);
    }
    const std::vector<std::string> before = rowsDrawn(line.substr(0, next), width);
    int cursorRow = static_cast<int>(before.size()) - 1;
    int cursorColumn = columnsIn(before.back());
    if (cursor < text.size()) {
        cursorColumn -= columnsIn(
            shown(line.substr(prompt.size() + cursor, next - prompt.size() - cursor), width));
        if (cursorColumn < 0) {
            --cursorRow;  // the next glyph fills its row's last columns
            cursorColumn += width;
        }
    }
    EXPECT_EQ(screen.cursorColumn(), cursorColumn);
    EXPECT_FALSE(screen.wrapPending());
    const auto lineRows = static_cast<int>(rows.size());
    // The rows that hold glyphs: the one after a full last row is erased
    // from its first column on one column, which ends the wrap into it.
    const int glyphRows = lineRows - (rows.back().empty() ? 1 : 0);
    for (int y = 0; y < screen.rows(); ++y) {
        const int r = y - screen.cursorRow() + cursorRow;
        if (r >= 0 && r < lineRows) {
            EXPECT_EQ(screen.row(y), rows[static_cast<std::size_t>(r)]) << "row " << y;
            if (r + 1 < glyphRows && y + 1 < screen.rows()) {
                EXPECT_TRUE(screen.wraps(y)) << "row " << y << " does not wrap into the next";
            }
        } else if (r >= lineRows) {
            EXPECT_EQ(screen.row(y), "") << "row " << y;
        }
    }
}

}  // namespace onscreen
