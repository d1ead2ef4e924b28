// The hint and the marks: which history line the hint comes from, the keys
// that take it, and how the editor draws both (painter rows are in
// painter_test.cpp).
#include "editor/hint.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/line.h"
#include "screen_model.h"
#include "shell/marks.h"

namespace {

using editor::Event;
using editor::Hint;
using editor::Line;

// A line with `entered` in its history, the newest last.
void enterAll(Line& line, const std::vector<std::string>& entered) {
    for (const std::string& text : entered) {
        line.insert(text);
        line.enter();
    }
}

const std::vector<std::string> HISTORY = {"add 12345", "add 7", "search 12", "add 12", "show"};

TEST(Hint, IsTheRestOfTheNewestLineThatBeginsWithTheText) {
    struct Row {
        std::string text;
        std::string hint;
    };
    const Row rows[] = {
        {"", ""},  // no hint at an empty line
        {"a", "dd 12"},
        {"add 1", "2"},
        {"add 12", "345"},  // the newest line is the text itself: the one before
        {"add 123", "45"},
        {"add 12345", ""},
        {"add 2", ""},
        {"s", "how"},
        {"se", "arch 12"},
        {"Add", ""},  // case matters
        {"show ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Line line;
        enterAll(line, HISTORY);
        Hint hint;
        EXPECT_EQ(hint.find(line, row.text, 0), row.hint);
    }
}

TEST(Hint, FollowsTheTextFromWhereItChanged) {
    // Typed a byte at a time and taken back, then changed in the middle:
    // every step finds what a fresh look finds.
    Line line;
    enterAll(line, {"add 99", "add 123", "add 12", "search 1234", "add 1234", "add 2", "sea"});
    Hint hint;
    const auto fresh = [&](std::string_view text) {
        Hint once;
        return std::string(once.find(line, text, 0));
    };
    const auto expectStep = [&](const std::string& text, std::size_t unchanged) {
        EXPECT_EQ(std::string(hint.find(line, text, unchanged)), fresh(text)) << text;
    };
    const std::string typed = "add 1234x";
    expectStep("", 0);
    for (std::size_t i = 1; i <= typed.size(); ++i) {
        expectStep(typed.substr(0, i), i - 1);
    }
    for (std::size_t i = typed.size(); i-- > 0;) {
        expectStep(typed.substr(0, i), i);
    }
    expectStep("add 12", 0);
    expectStep("add 92", 4);
    expectStep("add 9", 5);
    expectStep("sdd 9", 0);
    expectStep("s", 1);
    expectStep("se", 1);
}

TEST(Hint, AltFTakesTheNextWord) {
    EXPECT_EQ(editor::hintWord("d 12345"), 1u);
    EXPECT_EQ(editor::hintWord(" 12345 6"), 6u);
    EXPECT_EQ(editor::hintWord("  "), 2u);
}

const std::string RIGHT = "\x1b[C";
const std::string LEFT = "\x1b[D";
const std::string END = "\x1b[F";
const std::string ALT_F = "\x1b"
                          "f";

// An editor at 40 by 10 with HISTORY entered and the program's marks, drawing
// onto a screen; the line on its first row.
struct Session {
    LineMarks marker;
    editor::Editor edit;
    Screen screen;
    std::string out;
    bool ended = true;  // a line was entered: the next key begins another

    explicit Session(editor::Options options = {}, int width = 40, int height = 10,
                     editor::Complete complete = nullptr)
        : edit(std::move(complete), options,
               [this](std::string_view text, std::size_t unchanged,
                      std::vector<editor::Mark>& marks) {
                   return marker.mark(nullptr, text, unchanged, marks);
               }),
          screen(width, height) {
        for (const std::string& line : HISTORY) {
            type(line + "\r");
        }
        screen.reset(width, height);
        begin();
    }
    void begin() {
        out.clear();
        edit.begin("set> ", {screen.columns(), screen.rows()}, out);
        screen.feed(out);
        ended = false;
    }
    Event type(std::string_view keys) {
        Event event = Event::None;
        for (const char byte : keys) {
            if (ended) {
                begin();
            }
            out.clear();
            event = edit.feed(static_cast<unsigned char>(byte), out);
            screen.feed(out);
            ended = event == Event::Line;
        }
        return event;
    }
};

TEST(Editor, ShowsAndTakesTheHint) {
    struct Row {
        const char* name;
        std::string keys;
        std::string text;    // the line after
        std::string row;     // the screen's first row
        std::string styles;  // and its styles: h the hint, r a mark
        int column;          // the cursor's
    };
    const Row rows[] = {
        {"shown", "ad", "ad", "set> add 12", "     rrhhhh", 7},
        {"updated", "add 1", "add 1", "set> add 12", "          h", 10},
        {"from an older line", "add 12", "add 12", "set> add 12345", "           hhh", 11},
        {"none", "add 9", "add 9", "set> add 9", "", 10},
        {"taken by Right", "ad" + RIGHT, "add 12", "set> add 12345", "           hhh", 11},
        {"taken by End", "add 1" + END, "add 12", "set> add 12345", "           hhh", 11},
        {"taken by Ctrl-E", "ad\x05", "add 12", "set> add 12345", "           hhh", 11},
        {"taken by Ctrl-F", "ad\x06", "add 12", "set> add 12345", "           hhh", 11},
        {"taken whole", "s\x05", "show", "set> show", "", 9},
        {"a word by Alt-F", "se" + ALT_F, "search", "set> search 12", "           hhh", 11},
        {"the last word by Alt-F", "se" + ALT_F + ALT_F, "search 12", "set> search 12", "", 14},
        {"undone", "ad" + RIGHT + "\x1f", "ad", "set> add 12", "     rrhhhh", 7},
        {"not before the line's end", "add 1" + LEFT, "add 1", "set> add 1", "", 9},
        {"Right before the line's end moves", "add 1" + LEFT + RIGHT, "add 1", "set> add 12",
         "          h", 10},
        {"not in a search", "\x12"
                            "12",
         "add 12", "(reverse-i-search)`12': add 12", "", 28},
        {"after a search", "\x12"
                           "12" + END,
         "add 12", "set> add 12345", "           hhh", 11},
        {"not in a paste", "\x1b[200~ad", "ad", "set> ad", "     rr", 7},
        {"after a paste", "\x1b[200~ad\x1b[201~", "ad", "set> add 12", "     rrhhhh", 7},
        {"after Ctrl-L", "ad\x0c", "ad", "set> add 12", "     rrhhhh", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        EXPECT_EQ(s.type(row.keys), Event::None);
        EXPECT_EQ(s.edit.text(), row.text);
        EXPECT_TRUE(s.screen.ok()) << s.screen.fault();
        EXPECT_EQ(s.screen.row(0), row.row);
        EXPECT_EQ(s.screen.styles(0), row.styles);
        EXPECT_EQ(s.screen.cursorRow(), 0);
        EXPECT_EQ(s.screen.cursorColumn(), row.column);
    }
}

TEST(Editor, EntersWhatWasTypedAndLeavesNoHint) {
    struct Row {
        const char* name;
        std::string keys;
        std::string line;  // entered
    };
    const Row rows[] = {
        {"typed", "ad\r", "ad\n"},
        {"taken", "ad" + RIGHT + "\r", "add 12\n"},
        {"a word taken", "s" + ALT_F + "\r", "show\n"},
        {"typed over the hint", "add 12x\r", "add 12x\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s;
        EXPECT_EQ(s.type(row.keys), Event::Line);
        EXPECT_EQ(s.edit.line(), row.line);
        EXPECT_TRUE(s.screen.ok()) << s.screen.fault();
        std::string shown = row.line;
        shown.pop_back();
        EXPECT_EQ(s.screen.row(0), "set> " + shown);
        EXPECT_EQ(s.screen.styles(0).find('h'), std::string::npos);
        EXPECT_EQ(s.screen.cursorRow(), 1);
        EXPECT_EQ(s.screen.row(1), "");
    }
}

TEST(Editor, MarksWhatTheProgramWillRefuse) {
    struct Row {
        editor::Options options;
        std::string keys;
        std::string styles;
    };
    editor::Options noColour;
    noColour.colour = false;
    const Row rows[] = {
        {{}, "add 99999999999 add 5", "         rrrrrrrrrrr"},
        {{}, "add 21474836470\x7f", ""},
        {{}, "add 2147483647\x01x", "     rrrr rrrrrrrrrr"},
        {{}, "add 5 x", "           r"},
        {{}, "shw 1", "     rrr r"},
        {noColour, "shw", "     uuu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        Session s(row.options);
        s.type(row.keys);
        EXPECT_TRUE(s.screen.ok()) << s.screen.fault();
        EXPECT_EQ(s.screen.styles(0), row.styles);
    }
}

TEST(Editor, DrawsNoHintNorMarkOnTheOneRowPainter) {
    editor::Options dumb;
    dumb.dumb = true;
    Session s(dumb);
    s.out.clear();
    s.edit.feed('a', s.out);
    s.edit.feed('d', s.out);
    EXPECT_EQ(s.out.find('\x1b'), std::string::npos);
    s.screen.feed(s.out);
    EXPECT_EQ(s.screen.row(0), "set> ad");
}

TEST(Editor, CountsTheHintAsPartOfTheLine) {
    // A hint of two rows at 20 columns, then the window narrowed (xterm cuts
    // its rows, tmux wraps them again), or a Tab list below the line: the
    // line and its hint are drawn whole, once, and Enter enters what was typed.
    const std::string entered = "search 1234567890123456789";
    struct Row {
        const char* name;
        std::string keys;          // after "se"
        int columns;               // after
        bool rewraps;              // the terminal wraps the rows again on the new width
        std::vector<std::string> rows;  // from the line's first on
    };
    const Row rows[] = {
        {"narrowed, cut", "", 12, false, {"set> search", "123456789012", "3456789"}},
        {"narrowed, wrapped again", "", 12, true, {"set> search", "123456789012", "3456789"}},
        {"widened", "", 40, false, {"set> search 1234567890123456789"}},
        {"a Tab list", "\t", 20, false,
         {"set> se", "search", "show", "set> search 12345678", "90123456789"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s({}, 20, 10, [](std::string_view, std::size_t) {
            return editor::Matches{2, {"search", "show"}, 0, false};
        });
        s.type(entered + "\r");
        s.screen.reset(20, 10);
        s.begin();
        s.type("se");  // Tab lists "search" and "show"
        ASSERT_EQ(s.screen.row(0), "set> search 12345678");
        ASSERT_EQ(s.screen.row(1), "90123456789");
        s.out.clear();
        if (row.columns != 20) {
            if (row.rewraps) {
                s.screen.reflow(row.columns);
            } else {
                s.screen.resize(row.columns, 10);
            }
            s.edit.resize({row.columns, 10}, s.out, editor::CursorReport{1, 8});
            s.screen.feed(s.out);
        }
        s.type(row.keys);
        EXPECT_TRUE(s.screen.ok()) << s.screen.fault();
        for (std::size_t i = 0; i < row.rows.size(); ++i) {
            EXPECT_EQ(s.screen.row(static_cast<int>(i)), row.rows[i]);
        }
        EXPECT_EQ(s.screen.row(static_cast<int>(row.rows.size())), "");
        EXPECT_EQ(s.type("\r"), Event::Line);
        EXPECT_EQ(s.edit.line(), "se\n");
    }
}

TEST(Editor, CutsAHintThatWouldTakeTheLinePastTheWindow) {
    // At 10 by 3 columns, "set> " and a hint of 40 characters would take
    // five rows: the hint is cut where the window's third row ends, and
    // taken whole all the same.
    const std::string word(40, 'w');
    editor::Editor edit(nullptr, {});
    std::string out;
    edit.begin("set> ", {10, 3}, out);
    for (const char byte : word + "\r") {
        edit.feed(static_cast<unsigned char>(byte), out);
    }
    Screen screen(10, 3);
    out.clear();
    edit.begin("set> ", {10, 3}, out);
    edit.feed('w', out);
    screen.feed(out);
    EXPECT_TRUE(screen.ok()) << screen.fault();
    EXPECT_EQ(screen.row(0), "set> wwwww");
    EXPECT_EQ(screen.row(1), "wwwwwwwwww");
    EXPECT_EQ(screen.row(2), "wwwwwwwww");  // the last column left, for the wrap
    EXPECT_EQ(screen.styles(2), "hhhhhhhhh");
    EXPECT_EQ(screen.cursorRow(), 0);
    out.clear();
    edit.feed('\x05', out);
    edit.feed('\r', out);
    EXPECT_EQ(edit.line(), word + "\n");
}

}  // namespace
