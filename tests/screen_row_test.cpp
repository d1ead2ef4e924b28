#include "editor/screen_row.h"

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

using editor::shown;
using onscreen::columnsIn;
using onscreen::Terminal;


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

// The one row, drawn key after key: what was longer is covered with spaces,
// on the same width and after a change of it, and a line that fits again
// is shown from its start.
TEST(Painter, DrawsOneRowAsItChanges) {
    const struct {
        const char* name;
        struct Step {
            int width;
            std::string text;
            std::size_t cursor;
        } steps[3];
        std::string row;  // shown at the end
        int column;       // the cursor's
    } rows[] = {
        {"deleting at the end", {{40, "add 12", 6}, {40, "add 1", 5}, {40, "add 1", 5}},
         "set> add 1", 10},
        {"deleting in the middle", {{40, "add 123", 7}, {40, "add 13", 5}, {40, "add 13", 5}},
         "set> add 13", 10},
        {"a shorter line on a new width",
         {{40, "add 123456789", 13}, {30, "add 1", 5}, {30, "add 1", 5}}, "set> add 1", 10},
        {"back to a line that fits", {{10, "abcdefg", 7}, {10, "abcde", 5}, {10, "abcd", 4}},
         "set> abcd", 9},
        {"scrolled, then back to the start",
         {{10, "abcdefghijklmnop", 16}, {10, "abcdefghijklmnop", 0}, {10, "abcdefghijklmnop", 0}},
         "et> abcde", 4},  // the view moved back by half of it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Terminal t(row.steps[0].width, true);
        for (const auto& step : row.steps) {
            if (step.width != t.screen.columns()) {
                t.screen.resize(step.width, t.screen.rows());
            }
            t.draw("set> ", step.text, step.cursor);
        }
        ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
        EXPECT_EQ(t.screen.row(1), row.row);
        EXPECT_EQ(t.screen.cursorColumn(), row.column);
    }
}

}  // namespace
