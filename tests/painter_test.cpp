#include "editor/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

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
        painter.draw(prompt, text, cursor, screen.columns(), sent);
        screen.feed(sent);
    }
    void finish() {
        sent.clear();
        painter.finish(sent);
        screen.feed(sent);
    }
};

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
    EXPECT_EQ(screen.text(first, screen.rows() - 1), shown(line, screen.columns()));
    EXPECT_EQ(screen.textBeforeCursor(first),
              shown(line.substr(0, prompt.size() + cursor), screen.columns()));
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
        {"typing at the end, up to a row's end", "add ", 4, "add 1", 5, "1\r\n"},
        {"typing at the start of a new row", "add 1", 5, "add 12", 6, "2"},
        {"typing several characters", "a", 1, "add", 3, "dd"},
        {"typing a wide character that does not fit", "add ", 4, "add " + wide, 7,
         "\x1b[K\r\n"
         "\xe4\xb8\x80"},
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

// A change of width redraws the line once from its first row, which the
// terminal may have moved: a terminal that cuts its rows (xterm) when it
// grows, one that reflows them (tmux) whichever way; down to one column.
TEST(Painter, RedrawsForANewWidth) {
    const std::string text = "search 123456789 \xe4\xb8\x80\xe4\xb8\x80 123456789 987654321";
    const struct {
        const char* name;
        int width;
        bool reflows;
    } steps[] = {
        {"wider, cut", 30, false},           {"wider still, cut", 200, false},
        {"narrower, reflowed", 11, true},    {"to one column, reflowed", 1, true},
        {"wider, reflowed", 7, true},        {"to the width of a row, reflowed", 5, true},
        {"wider, reflowed again", 80, true},
    };
    for (const std::size_t cursor : {text.size(), std::size_t{9}, std::size_t{0}}) {
        Terminal t(20, false, 200, 100);
        t.draw("set> ", text, cursor);
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << step.name << ", cursor at " << cursor);
            if (step.reflows) {
                t.screen.reflow(step.width);
            } else {
                t.screen.resize(step.width, t.screen.rows());
            }
            t.draw("set> ", text, cursor);
            expectShown(t, "set> ", text, cursor);
        }
    }
}

// Where the terminal cuts its rows when it narrows, the painter counts on it
// to have split them, and draws the line higher: whole and once, over rows
// above it.
TEST(Painter, DrawsTheLineWholeWhereACutTerminalNarrows) {
    Terminal t(20);
    const std::string text = std::string(50, '7');
    t.draw("set> ", text, text.size());
    t.screen.resize(8, t.screen.rows());
    t.draw("set> ", text, text.size());
    ASSERT_TRUE(t.screen.ok()) << t.screen.fault();
    EXPECT_EQ(t.screen.text(0, t.screen.rows() - 1), "set> " + text);
    EXPECT_EQ(t.screen.textBeforeCursor(0), "set> " + text);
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
    EXPECT_EQ(t.screen.text(0, t.screen.rows() - 1), "set> add 1");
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
        "\x1b[?2004h", "\x1b[m",
        "\x1b\x37",  // ESC 7
        "\t",          "\x7f",    "\xc2\x9b", "\xff",       "\xe4\xb8",   "\xc0\xaf",
        "\x1b[1;2A",   "\x1b[3K", "abcd\b",   "abcd\x1b[K", "abcd\x1b[C",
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
