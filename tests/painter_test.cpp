#include "editor/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "editor/utf8.h"
#include "screen_model.h"

namespace {

using editor::columnsOf;
using editor::Painter;
using editor::shown;

// A painter drawing onto a screen model, below a row that holds "~" and
// `above` rows of "." before it (what the program wrote before), the rows
// many enough that nothing scrolls.
struct Terminal {
    Screen screen;
    Painter painter;
    std::string sent;  // what the last call sent

    explicit Terminal(int width, bool dumb = false, int height = 400, int above = 0)
        : screen(width, height), painter(dumb) {
        for (int i = 0; i < above; ++i) {
            screen.feed(".\r\n");
        }
        screen.feed("~\r\n");
    }
    void draw(std::string_view prompt, std::string_view text, std::size_t cursor) {
        sent.clear();
        painter.draw(prompt, text, cursor, screen.columns(), screen.rows(), sent);
        screen.feed(sent);
    }
    void finish() {
        sent.clear();
        painter.finish(sent);
        screen.feed(sent);
    }
};

// `text` as the painter draws it from the first column of a screen `width`
// wide: as `shown` has it, with a space in the last column of a row where a
// wide character does not fit and goes on to the next. (The lines drawn
// here have no ^ of their own.)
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

// The screen shows the row above (unless a terminal that reflows pushed it
// off the top), then the prompt and the text once and nothing else, with the
// cursor `cursor` bytes into the text.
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

// The columns that `text` (UTF-8, as `shown` writes it) takes.
int columnsIn(std::string_view text) {
    int columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const editor::Utf8Character c = editor::decodeUtf8(text, at);
        columns += columnsOf(c.code);
        at += std::max<std::size_t>(c.length, 1);
    }
    return columns;
}

// Whether `bytes` only move the cursor: CR and ESC [ n A, B, C or D.
bool onlyMoves(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            continue;
        }
        if (bytes.substr(i, 2) != "\x1b[") {
            return false;
        }
        i += 2;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
            ++i;
        }
        if (i == bytes.size()
            || std::string_view("ABCD").find(bytes[i]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Lines to draw: short, of many rows, wide and combining characters, control
// characters and bytes that are not UTF-8.
const std::string LINES[] = {
    "add 12",
    std::string(250, 'x'),
    "search \xe4\xb8\x80\xe4\xba\x8c e\xcc\x81\xf0\x9f\x98\x80 \xef\xbc\xa1 "
    "\xe4\xb8\x89\xe5\x9b\x9b\xe4\xba\x94\xe5\x85\xad\xe4\xb8\x83\xe5\x85\xab",
    "a\tb\x01\x7f \xc2\x9b \xff\xfe \xe2\x80\x8b end",
};

TEST(ColumnsOf, CountsAsTerminalsDraw) {
    const struct {
        char32_t c;
        int columns;
    } rows[] = {
        {U'a', 1},    {0x00e9, 1}, {0x00ad, 1},  // soft hyphen
        {0x0301, 0},  {0x20dd, 0},               // combining marks, Mn and Me
        {0x200b, 0},  {0xfeff, 0}, {0x1160, 0},  // format, a Hangul vowel that joins
        {0x4e00, 2},  {0xac00, 2}, {0xff21, 2},   {0x1f600, 2},
        {0x20000, 2}, {0x3099, 0},                            // a wide combining mark takes none
        {0x0378, 1},  {0xe000, 1}, {0x10ffff, 1},             // unassigned, private use
        {0x00, 2},    {0x1b, 2},   {0x7f, 2},     {0x9b, 2},  // drawn as ^X
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<unsigned>(row.c));
        EXPECT_EQ(columnsOf(row.c), row.columns);
    }
}

TEST(Painter, DrawsAtEveryWidth) {
    for (const std::string& text : LINES) {
        for (int width = 1; width <= 200; ++width) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", " << text);
            Terminal t(width);
            t.draw("set> ", text, text.size());
            expectShown(t, "set> ", text, text.size());
            for (const std::size_t cursor : {std::size_t{0}, std::size_t{5}, std::size_t{4}}) {
                t.draw("set> ", text, cursor);
                expectShown(t, "set> ", text, cursor);
                EXPECT_TRUE(onlyMoves(t.sent)) << testing::PrintToString(t.sent);
            }
        }
    }
}

// A key redraws no more than the line it changes: on ten columns, from one
// drawing to the next, with what is sent where it can be told exactly.
TEST(Painter, RedrawsWhatChanged) {
    const std::string wide = "\xe4\xb8\x80";  // two columns
    const std::string acute = "\xcc\x81";     // a combining mark
    const struct {
        const char* name;
        std::string text;
        std::size_t cursor;
        std::string then;
        std::size_t thenCursor;
        const char* sent;  // exactly what is sent, where it matters
    } rows[] = {
        {"typing at the end", "add", 3, "add ", 4, " "},
        {"typing at the end, up to a row's end", "add ", 4, "add 1", 5, "1 \r"},
        {"typing at the start of a new row", "add 1", 5, "add 12", 6, "2"},
        {"typing several characters", "a", 1, "add", 3, "dd"},
        {"typing a wide character that does not fit", "add ", 4, "add " + wide, 7, " \xe4\xb8\x80"},
        {"typing a combining mark", "add e", 5, "add e" + acute, 7, nullptr},
        {"inserting in the middle", "add 123456789", 9, "add 1234x56789", 10, nullptr},
        {"deleting at the end", "add 123456789", 13, "add 12345678", 12, nullptr},
        {"deleting back over a row's start", "add 1234", 8, "add 123", 7, nullptr},
        {"deleting in the middle", "add 123456789", 5, "add 13456789", 5, nullptr},
        {"killing three rows", std::string("add ") + std::string(20, '5'), 24, "", 0, nullptr},
        {"killing to the start", "add 123456789", 9, "6789", 0, nullptr},
        {"moving over rows", std::string(25, 'm'), 25, std::string(25, 'm'), 2, "\x1b[3A\x1b[7C"},
        {"moving to the start", "add", 3, "add", 0, "\x1b[3D"},
        {"moving up to the start", "add 12", 6, "add 12", 0, "\x1b[A\x1b[4C"},
        {"moving to a row's start", "add 123456", 6, "add 123456", 5, "\r"},
        {"replacing a wide character by a narrow one", wide + wide + "ab", 6, "x" + wide + "ab", 1,
         nullptr},
        {"a wide character in place of a row's last", "abcdX", 5, "abcd" + wide, 7,
         "\x1b[A\x1b[9C \xe4\xb8\x80"},
        {"deleting back to a row's start, after a full row", "abcdefg", 7, "abcde", 5,
         "\r \x1b[J\r"},
        {"nothing changed", "add 12", 3, "add 12", 3, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Terminal t(10);
        t.draw("set> ", row.text, row.cursor);
        expectShown(t, "set> ", row.text, row.cursor);
        t.draw("set> ", row.then, row.thenCursor);
        expectShown(t, "set> ", row.then, row.thenCursor);
        if (row.sent != nullptr) {
            EXPECT_EQ(t.sent, row.sent);
        }
        EXPECT_EQ(t.sent.find("set> "), std::string::npos) << "the prompt is drawn again";
    }
}

// After a change of width, where the rows written before the line are,
// each of them still there, and where the line is drawn whole below them:
// the rows between, left of an earlier drawing, are counted.
int fragmentsAfterResize(const Terminal& t, std::string_view prompt, std::string_view text,
                         std::size_t cursor, int above) {
    const Screen& screen = t.screen;
    EXPECT_TRUE(screen.ok()) << screen.fault();
    int first = 0;
    while (first < screen.rows() && screen.row(first) != "~") {
        ++first;
    }
    int from = 0;
    if (first < screen.rows()) {
        for (int r = 0; r < first; ++r) {
            EXPECT_EQ(screen.row(r), ".") << "row " << r;
        }
        EXPECT_EQ(first + screen.scrolled(), above) << "a row written before the line is lost";
        from = first + 1;
    } else {
        EXPECT_GT(screen.scrolled(), above) << "the row above is gone";
    }
    const std::string line = std::string(prompt).append(text);
    const auto trimmed = [](std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    const std::string whole = trimmed(drawnAt(line, screen.columns()));
    for (int r = from; r < screen.rows(); ++r) {
        if (trimmed(screen.text(r, screen.rows() - 1)) == whole) {
            EXPECT_EQ(screen.textBeforeCursor(r),
                      drawnAt(line.substr(0, prompt.size() + cursor), screen.columns()));
            return r - from;
        }
    }
    ADD_FAILURE() << "the line is not drawn whole: " << screen.text(from, screen.rows() - 1);
    return -1;
}

// A change of width redraws the line once, below every row written before
// it, on a terminal that cuts its rows (xterm, pyte) and on one that wraps
// them again (tmux), narrower and wider, with the line at the bottom of a
// full screen or with room below it. The painter cannot tell the two kinds
// apart: it goes up as far as the line's first row can be on either, so on
// the kind where it began higher, rows of the old drawing may be left above
// the new one; there are none where the width and the kind agree with the
// rule (a cut terminal narrowing, a wrapping one growing). Told where the
// terminal put its cursor (its answer to ESC [ 6 n), the painter knows the
// kind wherever the two kinds put the cursor in different columns, and
// leaves no row of the old drawing on either; and it keeps the kind for the
// next change of width, which no answer follows.
TEST(Painter, RedrawsForANewWidthBelowWhatWasThere) {
    const std::string wide = "\xe4\xb8\x80\xe4\xb8\x80";
    const struct {
        const char* name;
        std::string text;
        std::size_t cursor;  // npos: at the end
        int width;
        int then;
        bool reflows;
        bool bottom;             // at the bottom of a full screen, else with room below
        bool tellsApart = true;  // the kinds put the cursor in different columns
    } rows[] = {
        {"one row, narrower, cut", std::string(20, '1'), std::string::npos, 40, 30, false, true},
        {"one row, narrower to two, cut", std::string(30, '1'), std::string::npos, 40, 20, false,
         true},
        {"two rows, narrower, cut", std::string(50, '2'), std::string::npos, 40, 30, false, true},
        {"three rows, narrower, cut", std::string(104, '3'), std::string::npos, 40, 39, false,
         true},
        {"three rows, much narrower, cut", std::string(104, '3'), 10, 40, 13, false, false},
        {"four rows, narrower, cut", std::string(150, '4') + wide, std::string::npos, 40, 30, false,
         false},
        {"four rows, wider, cut", std::string(150, '4') + wide, 70, 40, 90, false, true},
        {"two rows, wider, cut", std::string(50, '2'), std::string::npos, 40, 80, false, false},
        {"one row, wider, reflowed", std::string(20, '1'), 3, 40, 80, true, true, false},
        {"two rows, wider, reflowed", std::string(50, '2'), std::string::npos, 40, 60, true, true},
        {"three rows, wider, reflowed", std::string(104, '3'), 50, 40, 41, true, false},
        {"four rows, wider, reflowed", std::string(150, '4') + wide, std::string::npos, 40, 200,
         true, false},
        {"two rows, narrower, reflowed", std::string(50, '2'), std::string::npos, 40, 30, true,
         true},
        {"four rows, narrower, reflowed", std::string(150, '4') + wide, 20, 40, 7, true, false},
        {"a row's end, narrower, reflowed", std::string(75, '5'), std::string::npos, 40, 20, true,
         true, false},
        {"to one column, reflowed", std::string(15, '1') + wide, std::string::npos, 40, 1, true,
         false, false},
    };
    constexpr int HEIGHT = 30;
    for (const auto& row : rows) {
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (asked ? ", answered" : ""));
            const std::size_t cursor = std::min(row.cursor, row.text.size());
            const int lineRows = editor::rowsOf("set> " + row.text, row.width);
            const int above = row.bottom ? HEIGHT - 1 - lineRows : 3;
            Terminal t(row.width, false, HEIGHT, above);
            t.draw("set> ", row.text, cursor);
            ASSERT_EQ(fragmentsAfterResize(t, "set> ", row.text, cursor, above), 0);
            if (row.reflows) {
                t.screen.reflow(row.then);
            } else {
                t.screen.resize(row.then, HEIGHT);
            }
            if (asked) {
                t.painter.answered(t.screen.cursorRow() + 1, t.screen.cursorColumn() + 1);
            }
            const int scrolled = t.screen.scrolled();
            t.draw("set> ", row.text, cursor);
            if (asked && row.tellsApart && row.reflows && scrolled > 0) {
                // The line's first rows went off the top as the terminal
                // wrapped them again, and stay there (tmux keeps them): the
                // screen shows the rest, as the painter lays it out.
                const auto ending = [](std::string whole, std::string part) {
                    whole.erase(whole.find_last_not_of(' ') + 1);
                    part.erase(part.find_last_not_of(' ') + 1);
                    return !part.empty() && whole.ends_with(part);
                };
                const std::string line = "set> " + row.text;
                EXPECT_TRUE(ending(drawnAt(line, row.then), t.screen.text(0, HEIGHT - 1)));
                EXPECT_TRUE(ending(drawnAt(line.substr(0, 5 + cursor), row.then),
                                   t.screen.textBeforeCursor(0)));
                EXPECT_EQ(t.screen.scrolled(), scrolled);
                t.finish();
                EXPECT_TRUE(t.screen.ok()) << t.screen.fault();
                continue;
            }
            const int fragments = fragmentsAfterResize(t, "set> ", row.text, cursor, above);
            if (row.reflows == (row.then > row.width) || (asked && row.tellsApart)) {
                EXPECT_EQ(fragments, 0);
            }
            // Then drawn as usual: a key at the end, and Enter.
            t.draw("set> ", row.text + "9", row.text.size() + 1);
            EXPECT_EQ(fragmentsAfterResize(t, "set> ", row.text + "9", row.text.size() + 1, above),
                      fragments);
            if (asked && row.tellsApart) {
                // Back to the first width, with no answer: the kind is known.
                if (row.reflows) {
                    t.screen.reflow(row.width);
                } else {
                    t.screen.resize(row.width, HEIGHT);
                }
                t.draw("set> ", row.text + "9", row.text.size() + 1);
                EXPECT_EQ(
                    fragmentsAfterResize(t, "set> ", row.text + "9", row.text.size() + 1, above),
                    0);
            }
            t.finish();
            EXPECT_EQ(t.screen.cursorColumn(), 0);
            EXPECT_TRUE(t.screen.ok()) << t.screen.fault();
        }
    }
}

// On a terminal that wraps the rows again, a line drawn through its rows is
// one line: it is rejoined, whole, after each change of width.
TEST(Painter, LeavesTheLineOneLineForTheTerminal) {
    const std::string text = "search 123456789 \xe4\xb8\x80\xe4\xb8\x80 123456789 987654321";
    Terminal t(20, false, 200, 100);
    t.draw("set> ", text, text.size());
    for (const int width : {11, 1, 7, 5, 80, 13, 200, 3}) {
        SCOPED_TRACE(width);
        t.screen.reflow(width);
        t.draw("set> ", text, 3);
        t.draw("set> ", text, text.size());
        ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
        // The rows from the line's first to its last wrap into one another.
        int last = t.screen.cursorRow();
        int first = last;
        while (first > 0 && t.screen.wraps(first - 1)) {
            --first;
        }
        std::string joined = t.screen.text(first, last);
        joined.erase(joined.find_last_not_of(' ') + 1);
        std::string expected = drawnAt("set> " + text, width);
        expected.erase(expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(joined, expected);
    }
}

// A line taller than the window: after every key the screen shows rows of
// the line in order around the cursor, and the cursor where it is; no row
// above the window is moved to (the screen model would not go there).
TEST(Painter, DrawsALineTallerThanTheWindow) {
    constexpr int WIDTH = 10;
    const auto check = [&](const Terminal& t, const std::string& text, std::size_t cursor,
                           const std::string& prompt = "set> ") {
        const Screen& screen = t.screen;
        ASSERT_TRUE(screen.ok()) << screen.fault();
        const int width = screen.columns();
        const std::string line = drawnAt(prompt + text, width);
        const std::string before = drawnAt(prompt + text.substr(0, cursor), width);
        // The line's rows; the cursor's, and its column.
        std::vector<std::string> lineRows;
        const auto step = static_cast<std::size_t>(width);
        for (std::size_t at = 0; at <= line.size(); at += step) {
            lineRows.push_back(line.substr(at, step));
        }
        const int cursorRow = static_cast<int>(before.size()) / width;
        EXPECT_EQ(screen.cursorColumn(), static_cast<int>(before.size()) % width);
        for (int y = 0; y < screen.rows(); ++y) {
            const int r = y - screen.cursorRow() + cursorRow;
            if (r >= 0 && r < static_cast<int>(lineRows.size())) {
                std::string expected = lineRows[static_cast<std::size_t>(r)];
                expected.erase(expected.find_last_not_of(' ') + 1);
                EXPECT_EQ(screen.row(y), expected) << "row " << y;
            } else if (r >= 0) {
                EXPECT_EQ(screen.row(y), "") << "row " << y;
            }
        }
    };
    // On one and two rows the window's top row is the cursor's, which a
    // space after a full last row at the window's bottom would scroll off.
    for (const int height : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        for (const bool top : {true, false}) {
            SCOPED_TRACE(top ? "from the top" : "from the bottom");
            Terminal t(WIDTH, false, height, top ? 0 : 5);
            std::string text;
            t.draw("set> ", text, 0);
            for (int i = 0; i < 60; ++i) {
                text += static_cast<char>('a' + i % 26);
                t.draw("set> ", text, text.size());
                check(t, text, text.size());
            }
            const std::size_t cursors[] = {0, 1, 12, 13, 40, text.size(), 20, 0};
            for (const std::size_t cursor : cursors) {
                SCOPED_TRACE(cursor);
                t.draw("set> ", text, cursor);
                check(t, text, cursor);
            }
            // A search, its prompt in place of the line's, the cursor on a match.
            const std::string search = "(reverse-i-search)`k': ";
            for (const std::size_t cursor : {std::size_t{10}, std::size_t{36}, std::size_t{0}}) {
                SCOPED_TRACE(testing::Message() << "search, cursor " << cursor);
                t.draw(search, text, cursor);
                check(t, text, cursor, search);
            }
            t.draw("set> ", text, 0);
            check(t, text, 0);
            // Typing at the start, which moves every row, and deleting there.
            for (int i = 0; i < 12; ++i) {
                text.insert(text.begin(), 'X');
                t.draw("set> ", text, 1);
                check(t, text, 1);
                EXPECT_LE(static_cast<int>(t.sent.size()), WIDTH * height + 32) << "rows not shown";
            }
            text.erase(0, 25);
            t.draw("set> ", text, 0);
            check(t, text, 0);
            t.draw("set> ", text, text.size());
            check(t, text, text.size());
            // Changes of width, each answered where the terminal put the
            // cursor, on a terminal that cuts rows and on one that wraps them
            // again: the rows around the cursor, and none above the top moved to.
            for (const bool reflows : {false, true}) {
                SCOPED_TRACE(reflows ? "wrapped again" : "cut");
                Terminal u(WIDTH, false, height, top ? 0 : 5);
                u.draw("set> ", text, 30);
                for (const int width : {13, 7, 16, 10}) {
                    SCOPED_TRACE(width);
                    if (reflows) {
                        u.screen.reflow(width);
                    } else {
                        u.screen.resize(width, height);
                    }
                    u.painter.answered(u.screen.cursorRow() + 1, u.screen.cursorColumn() + 1);
                    u.draw("set> ", text, 30);
                    check(u, text, 30);
                    u.draw("set> ", text, text.size());
                    check(u, text, text.size());
                    u.draw("set> ", text, 30);
                }
            }
            // Enter leaves the line whole above the next row.
            t.finish();
            ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
            EXPECT_EQ(t.screen.cursorColumn(), 0);
        }
    }
}

// The rows that `line` takes from the first column of a screen `width`
// wide, as the painter draws it, each as the screen model shows a row.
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

// The screen shows rows of the prompt and the text in order around the
// cursor, which is where it should be, blank rows below the line's end, and
// the rows shown wrap into one another, one line for the terminal.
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

// A search's prompt, as the editor draws it.
std::string searchPrompt(std::string_view pattern, bool failed = false, bool forward = false) {
    std::string prompt = failed ? "(failed " : "(";
    prompt += forward ? "i-search)`" : "reverse-i-search)`";
    return prompt.append(pattern).append("': ");
}

// A search key whose match does not move changes the prompt alone: the text
// after it is moved along its rows by the terminal (ESC [ n @ and ESC [ n P)
// where they are laid out without a gap, and drawn again where they are not;
// either way the screen shows the line as it is, on a line of one row, of
// many, of more than the window holds, ending at a row's last column.
TEST(Painter, MovesTheTextAlongForASearchPrompt) {
    const std::string wide = "\xe4\xb8\x80";  // two columns
    const struct {
        const char* name;
        std::string before;
        std::string after;
        std::string match;  // in the text, where the cursor is
    } keys[] = {
        {"the pattern grows", searchPrompt("ab"), searchPrompt("abc"), "abc"},
        {"the pattern shrinks", searchPrompt("abc"), searchPrompt("ab"), "abc"},
        {"the pattern grows by a wide character", searchPrompt("a"), searchPrompt("a" + wide),
         "a" + wide},
        {"the pattern shrinks by a wide character", searchPrompt("a" + wide), searchPrompt("a"),
         "a" + wide},
        {"the search fails", searchPrompt("ab"), searchPrompt("abq", true), "ab"},
        {"the search no longer fails", searchPrompt("abq", true), searchPrompt("ab"), "ab"},
        {"the search turns forward", searchPrompt("ab"), searchPrompt("ab", false, true), "ab"},
        {"the search begins", "set> ", searchPrompt(""), "ab"},
        {"the search ends", searchPrompt("ab"), "set> ", "ab"},
    };
    // What is sent, on ten columns, for a line of five rows with the cursor
    // on its fourth: on the change's row the insert or the delete and the
    // pattern's character, on each row below the character that crosses
    // its start or its end.
    const std::string five = "pppppppabcsssssssssssss";
    const struct {
        const char* name;
        std::string before;
        std::string after;
        std::string text;
        const char* sent;
    } exact[] = {
        {"a character typed", searchPrompt("ab"), searchPrompt("abc"), five,
         "\x1b[A\x1b[@c\x1b[B\r\x1b[@p\x1b[B\r\x1b[@s\x1b[A\x1b[C"},
        {"a character deleted", searchPrompt("abc"), searchPrompt("ab"), five.substr(1),
         "\x1b[A\x1b[D\x1b[P\x1b[8Cp\r\x1b[B\x1b[P\x1b[9Cs\r\x1b[B\x1b[P\x1b[A\x1b[C"},
    };
    for (const auto& row : exact) {
        SCOPED_TRACE(row.name);
        Terminal t(10);
        t.draw(row.before, row.text, 7);
        t.draw(row.after, row.text, 7);
        expectWindow(t, row.after, row.text, 7);
        EXPECT_EQ(t.sent, row.sent);
    }
    for (const int width : {1, 2, 10, 80}) {
        for (const auto& key : keys) {
            // The texts: of one row, of several, of many; and padded so that
            // the line ends at a row's last column before the key or after it.
            std::vector<std::string> texts = {
                "x" + key.match + "y", std::string(30, 'p') + key.match + std::string(40, 's')};
            texts.push_back(std::string(200, 'p') + key.match + std::string(150, 's'));
            for (const std::string& prompt : {key.before, key.after}) {
                std::string text = std::string(30, 'p') + key.match;
                while (editor::rowsOf(prompt + text + "s", width)
                       == editor::rowsOf(prompt + text, width)) {
                    text += 's';
                }
                texts.push_back(text);
            }
            for (const std::string& text : texts) {
                for (const bool late : {false, true}) {
                    const std::size_t cursor = late ? text.rfind(key.match) : text.find(key.match);
                    for (const int height : {400, 4, 2, 1}) {
                        SCOPED_TRACE(testing::Message()
                                     << key.name << ", width " << width << ", height " << height
                                     << ", " << text.size() << " bytes, cursor " << cursor);
                        Terminal t(width, false, height);
                        t.draw(key.before, text, cursor);
                        expectWindow(t, key.before, text, cursor);
                        t.draw(key.after, text, cursor);
                        expectWindow(t, key.after, text, cursor);
                        t.draw(key.before, text, cursor);  // and back
                        expectWindow(t, key.before, text, cursor);
                        t.finish();
                        ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
                        // Enter leaves the line whole above the next row.
                        const auto entered = [&](int first) {
                            std::string there = t.screen.text(first, t.screen.cursorRow() - 1);
                            there.erase(there.find_last_not_of(' ') + 1);
                            return there;
                        };
                        std::string whole = drawnAt(key.before + text, width);
                        whole.erase(whole.find_last_not_of(' ') + 1);
                        if (editor::rowsOf(key.before + text, width) >= height) {
                            EXPECT_TRUE(whole.ends_with(entered(0)));  // its first rows went off
                            continue;
                        }
                        int first = t.screen.cursorRow() - 1;
                        while (first > 0 && entered(first) != whole) {
                            --first;
                        }
                        EXPECT_EQ(entered(first), whole);
                    }
                }
            }
        }
    }
}

TEST(Painter, FinishesOnAFreshRowBelowTheLine) {
    const struct {
        const char* name;
        std::string text;
        std::size_t cursor;
        int rows;
    } rows[] = {
        {"a short line", "add 1", 0, 1},
        {"a line of three rows, the cursor on the first", std::string(22, '1'), 1, 3},
        {"a line that ends at a row's end", std::string(15, '2'), 15, 2},
        {"an empty prompt and line", "", 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Terminal t(10);
        const std::string prompt = row.text.empty() ? "" : "set> ";
        t.draw(prompt, row.text, row.cursor);
        EXPECT_EQ(t.painter.rows(), row.rows);
        t.finish();
        EXPECT_EQ(t.screen.cursorRow(), 1 + row.rows);
        EXPECT_EQ(t.screen.cursorColumn(), 0);
        EXPECT_EQ(t.screen.text(0, t.screen.rows() - 1), "~" + prompt + row.text);
        // The next line starts there.
        t.draw("set> ", "x", 1);
        EXPECT_EQ(t.screen.text(1 + row.rows, t.screen.rows() - 1), "set> x");
        EXPECT_TRUE(t.screen.ok()) << t.screen.fault();
    }
}

TEST(Painter, FinishesBelowARowTheTerminalHasNotReached) {
    // A line taller than the window, drawn from its top with the cursor
    // there, its last row not written; then shortened to end at the last
    // column of the window's bottom row, the cursor after it. The row the
    // line now ends before was never on the screen: Enter gets there by the
    // terminal's own wrap, which scrolls, not by a move that would stop at
    // the bottom and leave Enter erasing the last row.
    const struct {
        int width;
        int height;
        std::string longer;
    } rows[] = {
        {1, 8, "~d:Y"},                 // the prompt five rows, the line three
        {10, 4, std::string(36, 'x')},  // four full rows and one character
        {10, 4, std::string(45, 'x')},  // five full rows
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " wide, " << row.longer.size());
        Terminal t(row.width, false, row.height);
        t.screen.reset(row.width, row.height);  // from the window's top row
        t.draw("set> ", "", 0);
        t.draw("set> ", row.longer, 0);
        const std::size_t full = static_cast<std::size_t>(row.width * row.height) - 5;
        const std::string text = row.longer.substr(0, full);
        t.draw("set> ", text, text.size());
        t.finish();
        ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
        EXPECT_EQ(t.screen.cursorRow(), row.height - 1);
        EXPECT_EQ(t.screen.cursorColumn(), 0);
        const std::string line = drawnAt("set> " + text, row.width);
        EXPECT_EQ(t.screen.text(0, row.height - 2),
                  line.substr(static_cast<std::size_t>(row.width)));
    }
}

TEST(Painter, DrawsAWindowThatEndsAtTheLastColumn) {
    // A line taller than the window that ends at the last column of a row,
    // drawn afresh at the screen's bottom, where the window taken around the
    // cursor begins on the cursor's row and ends on the line's last: the
    // space that would take the cursor past the line's end would scroll the
    // cursor's row off the window's top. Each row of the line, ten columns
    // wide, holds a letter of its own.
    const struct {
        int height;
        int rows;  // that the line fills
        std::size_t cursor;
    } rows[] = {
        {1, 2, 10},  // the window is the cursor's row, the line's last
        {2, 3, 10},  // the cursor on the window's first row of two
        {3, 3, 0},   // the window holds the line from its first row
        {4, 4, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.height << " rows high, cursor " << row.cursor);
        std::string text;
        for (int i = 0; i < row.rows * 10 - 5; ++i) {
            text += static_cast<char>('a' + (i + 5) / 10);
        }
        Terminal t(10, false, row.height, row.height);
        t.draw("set> ", text, row.cursor);
        expectWindow(t, "set> ", text, row.cursor);
        t.draw("set> ", text, text.size());
        expectWindow(t, "set> ", text, text.size());
        t.finish();
        ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
        EXPECT_EQ(t.screen.cursorColumn(), 0);
    }
}

TEST(Painter, DrawsAfreshWhereItIsToldTo) {
    Terminal t(10);
    t.draw("set> ", "add 123456789", 3);
    t.screen.feed("\r\n[1]+ Stopped\r\n");  // what a shell writes meanwhile
    t.painter.forget();
    t.draw("set> ", "add 123456789", 3);
    EXPECT_EQ(t.screen.text(4, t.screen.rows() - 1), "set> add 123456789");
    EXPECT_EQ(t.screen.textBeforeCursor(4), "set> add");
    t.sent.clear();
    t.painter.clearScreen(t.sent);
    t.screen.feed(t.sent);
    t.draw("set> ", "add 1", 5);
    EXPECT_EQ(t.screen.text(0, t.screen.rows() - 1), "set> add 1 ");  // the row after, a space
    EXPECT_EQ(t.screen.textBeforeCursor(0), "set> add 1");
    EXPECT_TRUE(t.screen.ok()) << t.screen.fault();
}

// The dumb painter: one row of CR, backspaces, spaces and text, showing the
// part of the line around the cursor that fits before the last column.
TEST(Painter, ScrollsOneRowWhenDumb) {
    const std::string text = "add 1234567890 \xe4\xb8\x80\xe4\xb8\x80 abcdefghijklmnopqrstuvwxyz";
    const auto trimmed = [](std::string shownPart) {
        shownPart.erase(0, shownPart.find_first_not_of(' '));  // a wide character cut by the edge
        return shownPart;
    };
    for (const int width : {2, 10, 11, 40, 80}) {
        Terminal t(width, true);
        const auto check = [&](const std::string& typed, std::size_t cursor) {
            SCOPED_TRACE(testing::Message()
                         << "width " << width << ", " << typed << ", cursor " << cursor);
            for (const char c : t.sent) {
                ASSERT_TRUE(c == '\r' || c == '\b' || c == ' '
                            || static_cast<unsigned char>(c) >= 0x21)
                    << testing::PrintToString(t.sent);
            }
            ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
            EXPECT_EQ(t.screen.cursorRow(), 1);
            EXPECT_LT(t.screen.cursorColumn(), width);
            EXPECT_LT(static_cast<int>(t.screen.row(1).size()), width * 3);
            // What is shown is a piece of the line, the cursor in it where it is.
            const std::string whole = shown("set> " + typed, width);
            const std::string before = shown("set> " + typed.substr(0, cursor), width);
            const std::string shownBefore = trimmed(t.screen.textBeforeCursor(1));
            EXPECT_NE(whole.find(trimmed(t.screen.row(1))), std::string::npos);
            EXPECT_EQ(before.substr(before.size() - std::min(before.size(), shownBefore.size())),
                      shownBefore);
            // At the end, as much before the cursor as half a row holds, where
            // there is that much.
            EXPECT_GE(cursor < typed.size() ? width : t.screen.cursorColumn(),
                      std::min(columnsIn(before), (width - 1) / 2) - 1);
        };
        // Typed, one character after another; then the cursor back to the
        // start and on to the end.
        std::string typed;
        t.draw("set> ", typed, 0);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = static_cast<unsigned char>(text[at]) >= 0x80 ? 3 : 1;
            typed.append(text, at, length);
            at += length;
            t.draw("set> ", typed, typed.size());
            check(typed, typed.size());
            if (width == 80) {
                EXPECT_EQ(t.sent, text.substr(at - length, length));
            }
        }
        for (std::size_t cursor = text.size(); cursor-- > 0;) {
            if ((static_cast<unsigned char>(text[cursor]) & 0xc0) != 0x80) {
                t.draw("set> ", text, cursor);
                check(text, cursor);
            }
        }
        for (std::size_t cursor = 0; cursor <= text.size(); ++cursor) {
            if (cursor == text.size()
                || (static_cast<unsigned char>(text[cursor]) & 0xc0) != 0x80) {
                t.draw("set> ", text, cursor);
                check(text, cursor);
            }
        }
    }
}

// The screen model itself, where a painter could be fooled by it.
TEST(ScreenModel, WrapsAsXtermDoes) {
    Screen screen(4, 3);
    screen.feed("abcd");
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_EQ(screen.cursorColumn(), 3);
    EXPECT_TRUE(screen.wrapPending());
    screen.feed("e");
    EXPECT_EQ(screen.row(0), "abcd");
    EXPECT_EQ(screen.row(1), "e");
    EXPECT_EQ(screen.cursorColumn(), 1);
    screen.feed("ab \xe4\xb8\x80");  // a wide character after the last column is filled
    EXPECT_EQ(screen.row(1), "eab");
    EXPECT_EQ(screen.row(2), "\xe4\xb8\x80");
    EXPECT_EQ(screen.text(0, 2), "abcdeab \xe4\xb8\x80");
    EXPECT_TRUE(screen.wraps(0) && screen.wraps(1));
    screen.feed("e\xcc\x81\r\n");  // scrolls
    EXPECT_EQ(screen.row(1),
              "\xe4\xb8\x80"
              "e\xcc\x81");
    EXPECT_EQ(screen.scrolled(), 1);
    EXPECT_TRUE(screen.ok()) << screen.fault();
}

TEST(ScreenModel, MovesAndErases) {
    Screen screen(10, 3);
    screen.feed("0123456789\r\nabcdef\x1b[A\r\x1b[3C\x1b[K\x1b[B\r\x1b[2C\x1b[J\x1b[1;9H");
    EXPECT_EQ(screen.row(0), "012");
    EXPECT_EQ(screen.row(1), "ab");
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_EQ(screen.cursorColumn(), 8);
    screen.feed("x\x08\x08y\a\x1b[H\x1b[2J");
    EXPECT_EQ(screen.row(0), "");
    EXPECT_EQ(screen.cursorColumn(), 0);
    EXPECT_TRUE(screen.ok()) << screen.fault();
}

// ESC [ n @ and ESC [ n P: the rest of the row moves right or left from the
// cursor, what goes past the last column is lost, blanks come in; the cursor
// stays, a pending wrap ends, and a row's wrap into the next stays.
TEST(ScreenModel, InsertsAndDeletesAsXtermDoes) {
    const std::string wide = "\xe4\xb8\x80";
    const std::string acute = "\xcc\x81";
    const struct {
        const char* name;
        std::string bytes;  // onto a screen 10 columns wide
        std::string row;    // the first row then
        int column;         // the cursor's
    } rows[] = {
        {"an insert", "abcdefghij\r\x1b[3C\x1b[2@", "abc  defgh", 3},
        {"a delete", "abcdefghij\r\x1b[3C\x1b[2P", "abcfghij", 3},
        {"one by default, the last column lost", "abcdefghij\r\x1b[@\x1b[P\x1b[P", "bcdefghi", 0},
        {"an insert past the end", "abcdefghij\r\x1b[3C\x1b[20@", "abc", 3},
        {"a delete past the end", "abcdefghij\r\x1b[3C\x1b[20P", "abc", 3},
        {"at the last column", "abcdefghij\r\x1b[9C\x1b[@x", "abcdefghix", 10},
        {"a delete, then the row's end written", "abcdefghij\r\x1b[P\x1b[9Cz", "bcdefghijz", 10},
        {"wide characters and marks moved whole", "a" + wide + "e" + acute + "b\r\x1b[2@",
         "  a" + wide + "e" + acute + "b", 0},
        {"a wide character deleted", "a" + wide + "b\r\x1b[C\x1b[2P", "ab", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(10, 3);
        screen.feed(row.bytes);
        EXPECT_EQ(screen.row(0), row.row);
        EXPECT_EQ(screen.cursorColumn() + (screen.wrapPending() ? 1 : 0), row.column);
        EXPECT_TRUE(screen.ok()) << screen.fault();
    }
    // The wrap into the next row stays; after a pending wrap, the row is
    // written over where the cursor was (a fault: terminals differ there).
    Screen screen(4, 3);
    screen.feed("abcdefgh\r\x1b[A\x1b[@\x1b[B\x1b[P\r\x1b[A");
    EXPECT_EQ(screen.row(0), " abc");
    EXPECT_EQ(screen.row(1), "fgh");
    EXPECT_TRUE(screen.wraps(0));
    EXPECT_EQ(screen.text(0, 1), "abcfgh");
    EXPECT_TRUE(screen.ok()) << screen.fault();
    screen.feed("abcd\x1b[Px");
    EXPECT_EQ(screen.row(0), "abcx");
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_FALSE(screen.ok());
}

TEST(ScreenModel, FlagsWhatItDoesNotKnow) {
    const char* const faults[] = {
        "\x1b[?2004h",
        "\x1b[m",
        "\x1b\x37",  // ESC 7
        "\t",
        "\x7f",
        "\xc2\x9b",
        "\xff",
        "\xe4\xb8",
        "\xc0\xaf",
        "\x1b[1;2A",
        "\x1b[3K",
        "abcd\b",
        "abcd\x1b[K",
        "abcd\x1b[C",
        // What terminals do differently: a move, a line feed or an erase
        // while a wrap is pending, a wide character in the last column.
        "abcd\x1b[A",
        "abcd\x1b[B",
        "abcd\x1b[D",
        "abcd\x1b[J",
        "abcd\x1b[@",
        "abcd\x1b[P",
        "abcd\n",
        "abc\xe4\xb8\x80",
        // An insert or a delete that cuts a wide character in two.
        "a\xe4\xb8\x80\r\x1b[2C\x1b[@",
        "a\xe4\xb8\x80\r\x1b[C\x1b[P",
        "a\xe4\xb8\x80\r\x1b[2P",
        "a\xe4\xb8\x80\r\x1b[2@",
    };
    for (const char* bytes : faults) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        Screen screen(4, 2);
        screen.feed(bytes);
        screen.feed("x");
        EXPECT_FALSE(screen.ok());
    }
}

// After the last column: CR ends the pending wrap, where any move may then
// follow; an erase of a whole row ends the wrap into it, as on tmux.
TEST(ScreenModel, EndsAPendingWrapAndAWrapAsTerminalsDo) {
    Screen screen(4, 4);
    screen.feed("abcd\r\x1b[Bx");
    EXPECT_EQ(screen.row(1), "x");
    EXPECT_FALSE(screen.wraps(0));
    screen.feed("\r\x1b[Aabcdefgh ");
    EXPECT_TRUE(screen.wraps(0) && screen.wraps(1));
    screen.feed("\x1b[A\r\x1b[C\x1b[K");  // from the second column: the wrap stays
    EXPECT_TRUE(screen.wraps(0));
    screen.feed("\r\x1b[K");
    EXPECT_FALSE(screen.wraps(0));
    EXPECT_TRUE(screen.ok()) << screen.fault();
}

TEST(ScreenModel, ReflowsAsTmuxDoes) {
    Screen screen(10, 8);
    screen.feed("top\r\nabcdefghij\r\nklmnopqrst\r\nuv\x1b[A\r\x1b[5C");
    screen.reflow(4);  // rows that were not wrapped split, the top ones going off
    EXPECT_EQ(screen.row(0), "klmn");
    EXPECT_EQ(screen.row(1), "opqr");
    EXPECT_EQ(screen.row(3), "uv");
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    Screen wrapped(10, 4);
    wrapped.feed("top\r\nabcdefghijklmnopqrstuv");
    wrapped.reflow(20);  // rows that were wrapped join
    EXPECT_EQ(wrapped.row(1), "abcdefghijklmnopqrst");
    EXPECT_EQ(wrapped.row(2), "uv");
    EXPECT_EQ(wrapped.cursorRow(), 2);
    EXPECT_EQ(wrapped.cursorColumn(), 2);
    Screen wide(10, 4);
    wide.feed(
        "abcdefghij\r\n\xe4\xb8\x80\xe4\xb8\x80"
        "ab");
    wide.reflow(3);
    EXPECT_EQ(wide.row(0),
              "\xe4\xb8\x80"
              "a");
    EXPECT_EQ(wide.row(1), "b");
    EXPECT_EQ(wide.cursorRow(), 1);
    EXPECT_EQ(wide.cursorColumn(), 1);
    EXPECT_TRUE(screen.ok() && wrapped.ok() && wide.ok());
}

}  // namespace

namespace {

// The editor over the screen model: what Ctrl-L and a Tab list draw stays on
// a small screen, with a prompt of many rows (the prompts of many commands
// typed on one line) and at ten columns.
TEST(EditorOnScreen, KeepsTheLineAndAListingOnTheScreen) {
    const auto complete = [](std::string_view, std::size_t limit) {
        editor::Matches found;
        found.typed = 2;  // "-2"
        for (std::size_t i = 0; i < 200; ++i) {
            if (found.words.size() < limit) {
                found.words.push_back("-2" + std::to_string(i) + "0000000");
            } else {
                ++found.more;
            }
        }
        return found;
    };
    std::string many;
    for (int i = 0; i < 600; ++i) {
        many += "set> ";
    }
    const struct {
        const char* name;
        std::string prompt;
        int columns;
        int rows;
    } rows[] = {
        {"ten columns", "set> ", 10, 12},
        {"six hundred prompts", many, 80, 24},
        {"six hundred prompts, ten columns", many, 10, 24},
        {"a short window", "set> ", 30, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(row.columns, row.rows);
        editor::Editor edit(complete, {});
        std::string out;
        edit.begin(row.prompt, {row.columns, row.rows}, out);
        for (const char c : std::string("search -2")) {
            edit.feed(static_cast<unsigned char>(c), out);
        }
        screen.feed(out);
        out.clear();
        edit.feed(0x0c, out);  // Ctrl-L: the prompt's last row and the line, at the top
        screen.feed(out);
        out.clear();
        const std::string tail = row.prompt.substr(editor::lastRowStart(row.prompt, row.columns));
        EXPECT_EQ(screen.text(0, row.rows - 1), tail + "search -2");
        EXPECT_EQ(screen.scrolled(), 0);
        edit.feed('\t', out);  // the listing, then the line, all on the screen
        screen.feed(out);
        ASSERT_TRUE(screen.ok()) << screen.fault();
        // The line above the listing may go off the top, the listing not.
        EXPECT_LE(screen.scrolled(), editor::rowsOf(tail + "search -2", row.columns));
        const std::string drawn = tail + "search -2";
        const int line = screen.cursorRow() - (editor::rowsOf(drawn, row.columns) - 1);
        EXPECT_NE(screen.text(0, line - 1).find("-200000000"), std::string::npos);
        EXPECT_EQ(screen.text(line, row.rows - 1), drawn);
        EXPECT_NE(screen.text(0, line - 1).find(" more"), std::string::npos);
    }
}

}  // namespace
