#include "editor/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/utf8.h"
#include "painter_fixture.h"
#include "screen_model.h"

namespace {

using editor::columnsOf;
using editor::Painter;
using editor::shown;
using onscreen::columnsIn;
using onscreen::drawnAt;
using onscreen::expectShown;
using onscreen::expectWindow;
using onscreen::Terminal;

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

// Typed a character at a time and deleted again from the end, and the
// cursor then at every character, at every width up to twice the line's:
// every row's end is met by a narrow character, a wide one that fits, a wide
// one that does not (the row filled with a space first), a combining mark,
// a character drawn as ^X.
TEST(Painter, DrawsEachKeyAtEveryRowsEnd) {
    for (const std::string& text : {LINES[2], LINES[3]}) {
        std::vector<std::size_t> starts;  // where each character begins, its marks with it
        for (std::size_t at = 0; at < text.size();) {
            const editor::Utf8Character c = editor::decodeUtf8(text, at);
            if (c.length == 0 || columnsOf(c.code) > 0) {
                starts.push_back(at);
            }
            at += std::max<std::size_t>(c.length, 1);
        }
        starts.push_back(text.size());
        for (int width = 1; width <= 60; ++width) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", " << text);
            Terminal t(width);
            for (const std::size_t end : starts) {
                t.draw("set> ", text.substr(0, end), end);
                expectShown(t, "set> ", text.substr(0, end), end);
            }
            for (const std::size_t cursor : starts) {
                t.draw("set> ", text, cursor);
                expectShown(t, "set> ", text, cursor);
            }
            for (auto end = starts.rbegin(); end != starts.rend(); ++end) {
                t.draw("set> ", text.substr(0, *end), *end);
                expectShown(t, "set> ", text.substr(0, *end), *end);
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

// The hint and the marks: drawn in their styles, and what was drawn in
// another style is drawn again, and only that.
TEST(Painter, DrawsTheHintAndTheMarksInTheirStyles) {
    using editor::Mark;
    using editor::Styles;
    struct Drawing {
        std::string text;  // the hint at its end
        std::size_t cursor;
        std::size_t hint;  // the hint's length
        std::vector<Mark> marks;
        bool colour = true;
    };
    const struct {
        const char* name;
        Drawing first;
        Drawing then;
        std::vector<std::string> rows;    // rows 1 and on, after
        std::vector<std::string> styles;  // and their styles
        const char* sent;                 // exactly what `then` sends, where it matters
    } rows[] = {
        {"a hint", {"", 0, 0, {}}, {"add 12", 2, 4, {}}, {"set> add 1", "2"}, {"       hhh", "h"},
         "ad\x1b[2md 12\x1b[m\x1b[A\x1b[6C"},
        {"a hint typed over", {"add 12", 2, 4, {}}, {"add 12", 3, 3, {}}, {"set> add 1", "2"},
         {"        hh", "h"}, "d"},
        {"a hint gone", {"add 12", 2, 4, {}}, {"ad", 2, 0, {}}, {"set> ad"}, {""}, nullptr},
        {"a mark", {"shw", 3, 0, {}}, {"shw", 3, 0, {{0, 3}}}, {"set> shw"}, {"     rrr"},
         "\x1b[3D\x1b[4;31mshw\x1b[m"},
        {"a mark gone", {"shw", 3, 0, {{0, 3}}}, {"show", 4, 0, {}}, {"set> show"}, {""}, nullptr},
        {"a mark without colour", {"", 0, 0, {}}, {"x", 1, 0, {{0, 1}}, false}, {"set> x"},
         {"     u"}, "\x1b[4mx\x1b[m"},
        {"a mark and a hint", {"", 0, 0, {}}, {"ad 1", 2, 2, {{0, 2}}}, {"set> ad 1"},
         {"     rrhh"}, "\x1b[4;31mad\x1b[m\x1b[2m 1\x1b[m\x1b[2D"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Terminal t(10);
        for (const Drawing* d : {&row.first, &row.then}) {
            const Styles styles{d->text.size() - d->hint, d->hint, &d->marks, 0, d->colour};
            t.sent.clear();
            t.painter.draw("set> ", d->text, d->cursor, t.screen.columns(), t.screen.rows(), t.sent,
                           0, styles);
            t.screen.feed(t.sent);
        }
        EXPECT_TRUE(t.screen.ok()) << t.screen.fault();
        for (std::size_t i = 0; i < row.rows.size(); ++i) {
            EXPECT_EQ(t.screen.row(static_cast<int>(i) + 1), row.rows[i]);
            EXPECT_EQ(t.screen.styles(static_cast<int>(i) + 1), row.styles[i]);
        }
        EXPECT_EQ(t.screen.row(static_cast<int>(row.rows.size()) + 1), "");
        EXPECT_EQ(t.screen.cursorColumn(), (5 + static_cast<int>(row.then.cursor)) % 10);
        if (row.sent != nullptr) {
            EXPECT_EQ(t.sent, row.sent);
        }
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
            // Enter, with the cursor on the line's first row and its last
            // rows not drawn, leaves the line whole above the next row: its
            // last rows are on the screen, the one before the cursor's last.
            t.draw("set> ", text, 0);
            t.finish();
            ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
            EXPECT_EQ(t.screen.cursorColumn(), 0);
            const std::string line = drawnAt("set> " + text, WIDTH);
            std::vector<std::string> lineRows;
            for (std::size_t at = 0; at < line.size(); at += WIDTH) {
                lineRows.push_back(line.substr(at, WIDTH));
            }
            const auto shown = static_cast<int>(lineRows.size());
            for (int k = 1; k <= std::min(t.screen.cursorRow(), shown); ++k) {
                EXPECT_EQ(t.screen.row(t.screen.cursorRow() - k),
                          lineRows[static_cast<std::size_t>(shown - k)])
                    << k << " rows above the cursor";
            }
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
        // The glyphs the prompt gains are those the text begins with: the
        // text moves all the same.
        {"the pattern grows by what the text begins with", searchPrompt("d", true),
         searchPrompt("d': x", true), "ab"},
        {"the pattern shrinks by what the text begins with", searchPrompt("d': p", true),
         searchPrompt("d", true), "ab"},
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
        // A space may fill the first column of an empty line's row.
        std::string all = t.screen.text(0, t.screen.rows() - 1);
        all.erase(all.find_last_not_of(' ') + 1);
        EXPECT_EQ(all, "~" + prompt + row.text);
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

// A line on the window's top row is never erased from the top left corner,
// which tmux and GNU screen take for clearing the screen and copy whole into
// their scrollback, unless the person asked for it (Ctrl-L): after changes
// of width, cut or wrapped again, answered or not, with the cursor anywhere,
// after Enter on a line taller than the window. Each step is a change of
// width (`c` cut, `r` wrapped again, then the width), `a` an answer to where
// the cursor is before the next drawing, `l` Ctrl-L, `e` Enter; the line is
// drawn after each.
TEST(Painter, ErasesNoScreenFromItsTopLeftCorner) {
    const struct {
        const char* name;
        std::string prompt;
        std::string text;
        std::size_t cursor;
        int width;
        int height;
        std::vector<std::string> steps;
        int clears;  // those asked for
    } rows[] = {
        {"an empty line, cut", "set> ", "", 0, 40, 10, {"c30"}, 0},
        {"an empty line, wrapped again", "set> ", "", 0, 40, 10, {"r30"}, 0},
        {"no prompt, no line", "", "", 0, 40, 10, {"r30", "c20"}, 0},
        {"Ctrl-L, then five changes", "set> ", "add 12345", 9, 40, 10,
         {"l", "r30", "r40", "r30", "r40", "r30"}, 1},
        {"the cursor in the middle, cut", "set> ", "add 12345", 6, 40, 10, {"c30", "c40", "c30"},
         0},
        {"the cursor in the middle, answered", "set> ", "add 12345", 6, 40, 10,
         {"a", "r30", "a", "r40"}, 0},
        {"three rows, narrower, answered", "set> ", std::string(100, 'x'), 50, 40, 10,
         {"a", "c30", "a", "r45"}, 0},
        // The line's first row goes above the window's top as it is wrapped
        // again: it is drawn whole, its prompt or a search's prompt too.
        {"three rows, narrower, wrapped again, answered", "set> ", std::string(100, 'x'), 50, 40,
         10, {"a", "r30", "a", "r13"}, 0},
        {"a search, narrower, wrapped again, answered", searchPrompt("xx"),
         std::string(60, 'x'), 30, 40, 10, {"a", "r20", "a", "r13"}, 0},
        {"three rows, wider, not answered", "set> ", std::string(100, 'x'), 100, 40, 10,
         {"r60", "c80"}, 0},
        {"taller than the window, Enter", "set> ", std::string(100, 'x'), 0, 20, 3, {"e"}, 0},
        {"taller than the window, wrapped again, Enter", "set> ", std::string(100, 'x'), 0, 20,
         3, {"a", "r15", "e"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Terminal t(row.width, false, row.height);
        t.screen.reset(row.width, row.height);  // from the window's top row
        t.draw(row.prompt, row.text, row.cursor);
        bool answer = false;
        bool finished = false;
        for (const std::string& step : row.steps) {
            SCOPED_TRACE(step);
            if (step == "a") {
                answer = true;
                continue;
            }
            if (step == "e") {
                t.finish();
                finished = true;
                continue;
            }
            if (step == "l") {
                t.sent.clear();
                t.painter.clearScreen(t.sent);
                t.screen.feed(t.sent);
            } else {
                const int width = std::stoi(step.substr(1));
                if (step[0] == 'r') {
                    t.screen.reflow(width);
                } else {
                    t.screen.resize(width, row.height);
                }
            }
            if (std::exchange(answer, false)) {
                t.painter.answered(t.screen.cursorRow() + 1, t.screen.cursorColumn() + 1);
            }
            t.draw(row.prompt, row.text, row.cursor);
            if (editor::rowsOf(row.prompt + row.text, t.screen.columns()) <= row.height) {
                // The line, whole, at the end of what the screen holds (rows
                // of the old drawing may stay above it), the cursor in it.
                std::string all = t.screen.text(0, row.height - 1);
                all.erase(all.find_last_not_of(' ') + 1);
                std::string line = drawnAt(row.prompt + row.text, t.screen.columns());
                line.erase(line.find_last_not_of(' ') + 1);
                EXPECT_TRUE(all.ends_with(line)) << all;
                EXPECT_TRUE(t.screen.textBeforeCursor(0).ends_with(
                    drawnAt(row.prompt + row.text.substr(0, row.cursor), t.screen.columns())))
                    << t.screen.textBeforeCursor(0);
            }
        }
        EXPECT_TRUE(t.screen.ok()) << t.screen.fault();
        EXPECT_EQ(t.screen.clears(), row.clears);
        if (finished) {
            EXPECT_EQ(t.screen.cursorColumn(), 0);
        }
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
}  // namespace

namespace {

// The editor over the screen model: what Ctrl-L and a Tab list draw stays on
// a small screen, with a prompt of many rows (the prompts of many commands
// typed on one line) and at ten columns.
// What Tab finds after "-2": 200 words of ten characters, as many as the
// editor asks for, the rest counted.
editor::Matches twoHundred(std::string_view, std::size_t limit) {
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
}

TEST(EditorOnScreen, KeepsTheLineAndAListingOnTheScreen) {
    const auto complete = twoHundred;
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
        // A stop, and the line drawn again after it on a fresh screen: the
        // prompt's last row, not the whole prompt, and the line.
        editor::Editor stopped(complete, {});
        out.clear();
        stopped.begin(row.prompt, {row.columns, row.rows}, out);
        std::size_t used = 0;
        stopped.feed("search -2", out, used);
        stopped.feed(0x1a, out);  // Ctrl-Z
        out.clear();
        screen.reset(row.columns, row.rows);
        stopped.redraw(out);
        screen.feed(out);
        ASSERT_TRUE(screen.ok()) << screen.fault();
        EXPECT_EQ(screen.text(0, row.rows - 1), drawn);
        EXPECT_EQ(screen.scrolled(), 0);
    }
}

// After a stop the prompt is drawn again from its last row; what of it was
// drawn stays drawn when the window then narrows, on the rows it takes
// there, each wrapping into the next, whether the terminal cut its rows or
// wrapped them again: the terminal's cut of the prompt's row is not taken
// for a row above the line.
TEST(EditorOnScreen, APromptDrawnAgainAfterAStopStaysWholeWhenTheWindowNarrows) {
    const struct {
        const char* name;
        int columns;  // after the narrowing, from 49
        bool reflows;
    } rows[] = {
        {"cut to 3 columns", 3, false},
        {"cut to 2 columns", 2, false},
        {"wrapped again on 3 columns", 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(49, 8);
        editor::Editor edit(twoHundred, {});
        std::string out;
        edit.begin("set> ", {49, 8}, out);
        std::size_t used = 0;
        edit.feed("ab", out, used);
        edit.feed(0x1a, out);  // Ctrl-Z
        out.clear();
        edit.redraw(out);  // after fg, on a fresh screen
        screen.feed(out);
        out.clear();
        if (row.reflows) {
            screen.reflow(row.columns);
        } else {
            screen.resize(row.columns, 8);
        }
        edit.resize({row.columns, 8}, out,
                    editor::CursorReport{screen.cursorRow() + 1, screen.cursorColumn() + 1});
        edit.feed('\r', out);
        screen.feed(out);
        ASSERT_TRUE(screen.ok()) << screen.fault();
        const int drawn = editor::rowsOf("set> ab", row.columns);
        const int first = screen.cursorRow() - drawn;
        ASSERT_GE(first, 0);
        EXPECT_EQ(screen.text(first, first + drawn - 1), "set> ab");
        for (int r = first; r < first + drawn - 1; ++r) {
            EXPECT_TRUE(screen.wraps(r)) << "row " << r;
        }
    }
}

// A Tab list below a line that takes more than half the window, on a few
// columns, on one row high window: the line's rows below the list are
// counted as half the window at most, the list takes the rest, and the
// line drawn below the list leaves it on the screen above it.
TEST(EditorOnScreen, KeepsTheListingAboveATallLine) {
    const auto complete = twoHundred;
    const struct {
        const char* name;
        std::size_t length;  // of the line before the word
        int columns;
        int rows;
        int listed;  // rows of matches at least
    } rows[] = {
        {"a line of a whole window", 300, 30, 12, 4},
        {"a line of three windows", 1000, 30, 12, 4},
        {"a line of two rows", 50, 30, 12, 8},
        {"five columns", 10, 5, 12, 2},   // each match wraps into two rows
        {"twelve columns", 10, 12, 12, 4}, // narrower than a column of the list
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(row.columns, row.rows);
        editor::Editor edit(complete, {});
        std::string out;
        edit.begin("set> ", {row.columns, row.rows}, out);
        const std::string text = "add " + std::string(row.length, '1') + " -2";
        std::size_t used = 0;
        edit.feed(text, out, used);
        edit.feed('\t', out);
        screen.feed(out);
        ASSERT_TRUE(screen.ok()) << screen.fault();
        // The matches shown, each a row's first word, and the count, above
        // the cursor's row.
        int listed = 0;
        for (int y = 0; y < screen.cursorRow(); ++y) {
            listed += screen.row(y).starts_with("-2") ? 1 : 0;
        }
        EXPECT_GE(listed, row.listed);
        EXPECT_NE(screen.text(0, screen.cursorRow() - 1).find(" more"), std::string::npos)
            << "the count is not on the screen above the line";
    }
}

}  // namespace
