#include "screen_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

TEST(ScreenModel, KeepsTheStyleOfEachCharacter) {
    // A style is the pen's for what is written next; it ends no pending
    // wrap, and what is erased or inserted is plain.
    Screen screen(6, 3);
    screen.feed("a\x1b[2mbc\x1b[m\x1b[4;31md\x1b[m\x1b[4me\x1b[0mf\x1b[2mgh\r\x1b[@");
    EXPECT_TRUE(screen.ok()) << screen.fault();
    EXPECT_EQ(screen.row(0), "abcdef");
    EXPECT_EQ(screen.styles(0), " hhru");
    EXPECT_EQ(screen.row(1), " gh");
    EXPECT_EQ(screen.styles(1), " hh");
    screen.feed("\x1b[K");
    EXPECT_EQ(screen.styles(1), "");
}

TEST(ScreenModel, FlagsWhatItDoesNotKnow) {
    const char* const faults[] = {
        "\x1b[?2004h",
        "\x1b[1m",
        "\x1b[4;32m",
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

// The scrollback: rows that go off the top, by a line feed, a resize or a
// reflow, and the whole screen, as it was, when it is erased from its top
// left corner (tmux's scroll-on-clear, GNU screen), but not by an erase from
// anywhere else or by an erase of a row.
TEST(ScreenModel, KeepsAScrollbackAsTmuxDoes) {
    const struct {
        const char* name;
        std::string bytes;  // onto a screen 4 columns wide and 3 rows high
        std::vector<std::string> scrollback;
        int clears;
    } rows[] = {
        {"nothing off the top", "ab\r\ncd", {}, 0},
        {"a row scrolled off", "ab\r\ncd\r\nef\r\ngh", {"ab"}, 0},
        {"erased from the top left corner", "ab\r\ncd\r\n\x1b[A\x1b[A\x1b[J", {"ab", "cd"}, 1},
        {"erased from the top left corner, blank", "\x1b[J", {}, 0},
        {"cleared from anywhere", "ab\r\ncd\x1b[2J", {"ab", "cd"}, 1},
        {"erased from the top row's second column", "ab\r\ncd\x1b[A\r\x1b[C\x1b[J", {}, 0},
        {"erased from the second row", "ab\r\ncd\r\x1b[J", {}, 0},
        {"the top row erased", "ab\r\ncd\x1b[A\r\x1b[K\x1b[2K", {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(4, 3);
        screen.feed(row.bytes);
        EXPECT_EQ(screen.scrollback(), row.scrollback);
        EXPECT_EQ(screen.clears(), row.clears);
        EXPECT_TRUE(screen.ok()) << screen.fault();
    }
    Screen cut(4, 3);
    cut.feed("ab\r\ncd\r\nef");
    cut.resize(4, 2);  // the cursor's row kept, the top one off
    EXPECT_EQ(cut.scrollback(), std::vector<std::string>{"ab"});
    Screen wrapped(4, 3);
    wrapped.feed("ab\r\ncdefgh");
    wrapped.reflow(2);  // four rows on three: the top one off
    EXPECT_EQ(wrapped.scrollback(), std::vector<std::string>{"ab"});
    EXPECT_EQ(wrapped.clears(), 0);
}

}  // namespace
