#include "editor/screen_resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/screen.h"
#include "painter_fixture.h"
#include "screen_model.h"

namespace {

using onscreen::drawnAt;
using onscreen::Terminal;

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
            // Before a wide character that went on to the next row, the
            // space that filled the row is before the cursor too.
            const std::string before = screen.textBeforeCursor(r);
            const std::string expected =
                drawnAt(line.substr(0, prompt.size() + cursor), screen.columns());
            if (before != expected + " " || !drawnAt(line, screen.columns()).starts_with(before)) {
                EXPECT_EQ(before, expected);
            }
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
                // wrapped them again, and stay there (tmux keeps them). A
                // line the window holds is drawn whole from its top row;
                // of a taller one the screen shows the rest, as the painter
                // lays it out.
                const auto trimmed = [](std::string text) {
                    text.erase(text.find_last_not_of(' ') + 1);
                    return text;
                };
                const auto ending = [&](const std::string& whole, const std::string& part) {
                    return !trimmed(part).empty() && trimmed(whole).ends_with(trimmed(part));
                };
                const std::string line = "set> " + row.text;
                const std::string before = drawnAt(line.substr(0, 5 + cursor), row.then);
                if (editor::rowsOf(line, row.then) <= HEIGHT) {
                    EXPECT_EQ(trimmed(t.screen.text(0, HEIGHT - 1)),
                              trimmed(drawnAt(line, row.then)));
                    EXPECT_EQ(t.screen.textBeforeCursor(0), before);
                } else {
                    EXPECT_TRUE(ending(drawnAt(line, row.then), t.screen.text(0, HEIGHT - 1)));
                    EXPECT_TRUE(ending(before, t.screen.textBeforeCursor(0)));
                }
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

// The same, answered, with the cursor anywhere in a line of wide characters
// (on one, before one that did not fit at a row's end, at a row's start or
// end), narrower and wider, on both kinds: no row of the old drawing is
// left, and a key then draws as usual.
TEST(Painter, RedrawsForANewWidthWithTheCursorAnywhere) {
    const std::string wide = "\xe4\xb8\x80";
    const std::string text = "ab" + wide + "cdefghijkl" + wide + wide + "mnopq" + wide + "r";
    constexpr int HEIGHT = 30;
    for (std::size_t cursor = 0; cursor <= text.size(); ++cursor) {
        if (cursor < text.size() && (static_cast<unsigned char>(text[cursor]) & 0xc0) == 0x80) {
            continue;
        }
        for (const int then : {7, 13, 16, 40}) {
            for (const bool reflows : {false, true}) {
                SCOPED_TRACE(testing::Message() << "cursor " << cursor << ", to " << then
                                                << (reflows ? ", wrapped again" : ", cut"));
                Terminal t(16, false, HEIGHT, 3);
                t.draw("set> ", text, cursor);
                if (reflows) {
                    t.screen.reflow(then);
                } else {
                    t.screen.resize(then, HEIGHT);
                }
                t.painter.answered(t.screen.cursorRow() + 1, t.screen.cursorColumn() + 1);
                t.draw("set> ", text, cursor);
                const int fragments = fragmentsAfterResize(t, "set> ", text, cursor, 3);
                // Where the two kinds put the cursor in the same column the
                // kind is not known, and rows of the old drawing may stay on
                // the kind where the line began higher.
                if (reflows == (then > 16)) {
                    EXPECT_EQ(fragments, 0);
                }
                // Made of its pieces: MinGW's GCC 12 takes an insert here
                // for a copy that may overlap (-Wrestrict), wrongly.
                const std::string typed = text.substr(0, cursor) + "z" + text.substr(cursor);
                t.draw("set> ", typed, cursor + 1);
                EXPECT_EQ(fragmentsAfterResize(t, "set> ", typed, cursor + 1, 3), fragments);
            }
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

// Where a terminal that wraps the rows again puts the cursor, as the screen
// model does it, for lines drawn from its first column with the cursor
// anywhere in them: on wide characters, after a row that a wide character
// did not fill, after a full row.
TEST(Resize, PredictsTheCursorOfATerminalThatWrapsAgain) {
    const std::string wide = "\xe4\xb8\x80";
    const std::string lines[] = {
        std::string(23, 'a'),
        std::string(15, 'b'),  // ends at a row's end on ten columns
        "abc" + wide + wide + wide + "de" + wide + "fghij" + wide + wide,
        "e\xcc\x81" + std::string(12, 'x') + wide,
        "abcd" + wide + "ef",  // the first row not filled
    };
    for (const std::string& text : lines) {
        for (std::size_t cursor = 0; cursor <= text.size(); ++cursor) {
            if (cursor < text.size() && (static_cast<unsigned char>(text[cursor]) & 0xc0) == 0x80) {
                continue;
            }
            for (const int width : {1, 2, 3, 4, 7, 9, 11, 25}) {
                SCOPED_TRACE(testing::Message() << text << ", cursor " << cursor << ", to "
                                                << width);
                Terminal t(10);
                t.draw("set> ", text, cursor);
                editor::Layout drawn;
                editor::layOut(drawn, "set> ", text, cursor, 10, false, false, 0);
                t.screen.reflow(width);
                const editor::Place predicted = editor::rewrapped(drawn, 0, width);
                // The line began on row 1; rows that no longer fit went off the top.
                EXPECT_EQ(t.screen.cursorRow() - 1 + t.screen.scrolled(), predicted.row);
                EXPECT_EQ(t.screen.cursorColumn(), predicted.column);
            }
        }
    }
}

// The answer to where the cursor is tells a terminal that cuts its rows
// from one that wraps them again where they would put the cursor in
// different columns; the kind found is kept, and until it is known the
// painter goes up the fewer rows of the two.
TEST(Resize, TellsTheKindsApartByTheAnswer) {
    // 55 columns drawn on 40, the cursor at the end: row 1, column 15. On
    // 25 columns, cut: row 1, column 15; wrapped again: row 2, column 5.
    editor::Layout drawn;
    editor::layOut(drawn, "set> ", std::string(50, 'x'), 50, 40, false, false, 0);
    const editor::Place cursor{1, 15};
    const struct {
        const char* name;
        int answers[2];  // the columns answered, counted from 1; 0: none
        int up[2];       // how far up the line's first row is taken to be, each time
        bool exact[2];
    } rows[] = {
        {"no answer", {0, 0}, {1, 1}, {false, false}},
        {"cut, then kept", {16, 0}, {1, 1}, {true, true}},
        {"wrapped again, then kept", {6, 0}, {2, 2}, {true, true}},
        {"an answer that fits neither", {9, 0}, {1, 1}, {false, false}},
        {"wrapped again, then an answer of the other kind", {6, 16}, {2, 2}, {true, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor::Resize resize;
        for (int i = 0; i < 2; ++i) {
            if (row.answers[i] > 0) {
                resize.answered(20, row.answers[i]);
            }
            const editor::Start start = resize.rowsUp(drawn, 0, cursor, 25, 30);
            resize.dropAnswer();
            EXPECT_EQ(start.up, row.up[i]) << "resize " << i;
            EXPECT_EQ(start.exact, row.exact[i]) << "resize " << i;
        }
    }
    // Where the window's top is as far as the cursor can go, so is the line's first row.
    editor::Resize resize;
    resize.answered(1, 6);
    const editor::Start start = resize.rowsUp(drawn, 0, cursor, 25, 30);
    EXPECT_EQ(start.up, 0);
    EXPECT_FALSE(start.exact);
    EXPECT_EQ(start.screenRow, 0);
    EXPECT_EQ(start.rewrapped, (editor::Place{2, 5}));
}

}  // namespace
