#include <gtest/gtest.h>

#include <string>

#include "editor/screen.h"
#include "screen_model.h"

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
    screen.feed("ab\xe4\xb8\x80");  // a wide character at the last column goes on
    EXPECT_EQ(screen.row(1), "eab");
    EXPECT_EQ(screen.row(2), "\xe4\xb8\x80");
    EXPECT_EQ(screen.text(0, 2), "abcdeab\xe4\xb8\x80");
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

TEST(ScreenModel, FlagsWhatItDoesNotKnow) {
    const char* const faults[] = {
        "\x1b[?2004h",
        "\x1b[m",
        "\x1b"
        "7",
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
    };
    for (const char* bytes : faults) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        Screen screen(4, 2);
        screen.feed(bytes);
        screen.feed("x");
        EXPECT_FALSE(screen.ok());
    }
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
