#include "editor/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "screen_model.h"

namespace {

using editor::Editor;
using editor::Event;

const std::string LEFT = "\x1b[D";
const std::string RIGHT = "\x1b[C";
const std::string HOME = "\x1b[H";
const std::string END = "\x1b[F";
const std::string DEL = "\x1b[3~";
const std::string UP = "\x1b[A";
const std::string DOWN = "\x1b[B";
const std::string WORD_LEFT = "\x1b[1;5D";
const std::string WORD_RIGHT = "\x1b[1;5C";
const std::string BACKSPACE = "\x7f";
const std::string ALT_BACKSPACE = "\x1b\x7f";
const std::string ALT_D =
    "\x1b"
    "d";
const std::string ALT_F =
    "\x1b"
    "f";
const std::string FIRST = "\x1b<";
const std::string LAST = "\x1b>";
const std::string CTRL_A = "\x01";
const std::string CTRL_B = "\x02";
const std::string CTRL_D = "\x04";
const std::string CTRL_E = "\x05";
const std::string CTRL_F = "\x06";
const std::string CTRL_G = "\x07";
const std::string CTRL_H = "\x08";
const std::string CTRL_K = "\x0b";
const std::string CTRL_N = "\x0e";
const std::string CTRL_P = "\x10";
const std::string CTRL_R = "\x12";
const std::string CTRL_S = "\x13";
const std::string CTRL_T = "\x14";
const std::string CTRL_U = "\x15";
const std::string CTRL_W = "\x17";
const std::string CTRL_Y = "\x19";
const std::string UNDO = "\x1f";

// An editor at a prompt, with the lines of `history` entered first.
class Session {
public:
    explicit Session(const std::vector<std::string>& history = {},
                     editor::Complete complete = nullptr, editor::Options options = {})
        : editor(std::move(complete), options) {
        editor.begin("set> ", {80, 24}, out);
        for (const std::string& line : history) {
            EXPECT_EQ(type(line + "\r"), Event::Line);
            editor.begin("set> ", {80, 24}, out);
        }
        out.clear();
    }

    // Types `keys`; returns the event of the last one. After a line is
    // entered or withdrawn, a new one begins, as the program begins one.
    Event type(const std::string& keys) {
        Event event = Event::None;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            event = editor.feed(static_cast<unsigned char>(keys[i]), out);
            if (i + 1 < keys.size() && (event == Event::Line || event == Event::Withdrawn)) {
                editor.begin("set> ", {80, 24}, out);
            }
        }
        return event;
    }

    // The line with a '|' where the cursor is.
    std::string shown() const {
        const std::string_view text = editor.text();
        std::string marked(text.substr(0, editor.cursor()));
        marked += '|';
        marked += text.substr(editor.cursor());
        return marked;
    }

    Editor editor;
    std::string out;
};

struct Row {
    const char* name;
    std::vector<std::string> history;  // the lines entered before
    std::string keys;
    std::string line;  // the line then, '|' at the cursor
};

void expectLines(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session session(row.history);
        EXPECT_EQ(session.type(row.keys), Event::None);
        EXPECT_EQ(session.shown(), row.line);
    }
}

TEST(Line, MovesAlongTheLine) {
    expectLines({
        {"typing", {}, "add 5", "add 5|"},
        {"an empty line", {}, "", "|"},
        {"moves on an empty line", {}, LEFT + RIGHT + HOME + END + WORD_LEFT, "|"},
        {"Left, then typing", {}, "ad5" + LEFT + "d ", "add |5"},
        {"Left at the start stays", {}, "ab" + CTRL_A + LEFT, "|ab"},
        {"Right at the end stays", {}, "ab" + RIGHT, "ab|"},
        {"Ctrl-B and Ctrl-F", {}, "abc" + CTRL_B + CTRL_B + CTRL_F, "ab|c"},
        {"Home and End", {}, "abc" + HOME + "x" + END + "y", "xabcy|"},
        {"Ctrl-A and Ctrl-E", {}, "abc" + CTRL_A + "x" + CTRL_E + "y", "xabcy|"},
        {"over wide characters", {}, "日本" + LEFT + "x", "日x|本"},
        {"Right over a wide character", {}, "日本" + HOME + RIGHT, "日|本"},
        {"a word back", {}, "add -56" + WORD_LEFT, "add -|56"},
        {"two words back", {}, "add -56" + WORD_LEFT + WORD_LEFT, "|add -56"},
        {"a word on", {}, "add -5" + HOME + WORD_RIGHT, "add| -5"},
        {"two words on", {}, "add -5" + HOME + ALT_F + ALT_F, "add -5|"},
        {"wide characters are letters", {}, "ab 日本" + WORD_LEFT, "ab |日本"},
        {"a word back from inside a word", {}, "abc def" + LEFT + WORD_LEFT, "abc |def"},
    });
}

TEST(Line, DeletesAndKills) {
    expectLines({
        {"Backspace", {}, "abc" + BACKSPACE, "ab|"},
        {"Ctrl-H", {}, "abc" + LEFT + CTRL_H, "a|c"},
        {"Backspace at the start", {}, "abc" + HOME + BACKSPACE, "|abc"},
        {"Backspace on an empty line", {}, BACKSPACE, "|"},
        {"Backspace after a wide character", {}, "日本" + BACKSPACE, "日|"},
        {"Delete", {}, "abc" + HOME + DEL, "|bc"},
        {"Delete at the end", {}, "abc" + DEL, "abc|"},
        {"Delete under a wide character", {}, "日本" + HOME + DEL, "|本"},
        {"Ctrl-D inside the line", {}, "abc" + LEFT + CTRL_D, "ab|"},
        {"Ctrl-D at the end", {}, "abc" + CTRL_D, "abc|"},
        {"Ctrl-K", {}, "abc" + LEFT + LEFT + CTRL_K, "a|"},
        {"Ctrl-K at the end", {}, "abc" + CTRL_K, "abc|"},
        {"Ctrl-U kills back to the start only", {}, "abc" + LEFT + CTRL_U, "|c"},
        {"Ctrl-U at the start", {}, "abc" + HOME + CTRL_U, "|abc"},
        {"Ctrl-W kills back to white space", {}, "add -12,34" + CTRL_W, "add |"},
        {"Ctrl-W over spaces first", {}, "add 12  " + CTRL_W, "add |"},
        {"Ctrl-W at the start", {}, "ab" + HOME + CTRL_W, "|ab"},
        {"Alt-D kills a word on", {}, "add -12,34" + HOME + ALT_D, "| -12,34"},
        {"Alt-D from between words", {}, "add -12,34" + HOME + WORD_RIGHT + ALT_D, "add|,34"},
        {"Alt-Backspace kills a word back", {}, "add -12,34" + ALT_BACKSPACE, "add -12,|"},
        {"Alt-Backspace over a wide word", {}, "x 日本" + ALT_BACKSPACE, "x |"},
    });
}

TEST(Line, YanksTheLastKillWithKillsGathered) {
    expectLines({
        {"a kill yanked back", {}, "add 5" + CTRL_W + CTRL_Y, "add 5|"},
        {"two kills back gather", {}, "add 5 6" + CTRL_W + CTRL_W + CTRL_Y, "add 5 6|"},
        {"a kill forward and one back gather",
         {},
         "abcd" + LEFT + LEFT + CTRL_K + CTRL_U + CTRL_Y,
         "abcd|"},
        {"kills apart do not gather", {}, "a b" + CTRL_W + LEFT + CTRL_W + CTRL_Y, "a| "},
        {"yank elsewhere", {}, "one two" + CTRL_W + CTRL_A + CTRL_Y, "two|one "},
        {"yank twice", {}, "ab" + CTRL_W + CTRL_Y + CTRL_Y, "abab|"},
        {"nothing killed yet", {}, "ab" + CTRL_Y, "ab|"},
        {"a kill of nothing keeps the last kill", {}, "ab" + CTRL_W + CTRL_K + CTRL_Y, "ab|"},
        {"the kill lasts into the next line", {"x"}, CTRL_Y, "|"},
    });
}

TEST(Line, TransposesCharacters) {
    expectLines({
        {"inside the line", {}, "abc" + HOME + RIGHT + CTRL_T, "ba|c"},
        {"at the end: the two before", {}, "abc" + CTRL_T, "acb|"},
        {"at the start: nothing", {}, "abc" + HOME + CTRL_T, "|abc"},
        {"one character: nothing", {}, "a" + CTRL_T, "a|"},
        {"an empty line", {}, CTRL_T, "|"},
        {"wide characters", {}, "日本" + CTRL_T, "本日|"},
        {"a wide character and a letter", {}, "日x" + LEFT + CTRL_T, "x日|"},
    });
}

TEST(Line, UndoesAsReadlineDoes) {
    expectLines({
        {"a run of typing is one step", {}, "ab cd" + UNDO, "|"},
        {"a move ends the run", {}, "ab" + LEFT + "c" + UNDO, "a|b"},
        {"then the run before", {}, "ab" + LEFT + "c" + UNDO + UNDO, "|"},
        {"nothing to undo", {}, UNDO, "|"},
        {"each Backspace a step", {}, "abc" + BACKSPACE + BACKSPACE + UNDO, "ab|"},
        {"Delete", {}, "abc" + HOME + DEL + UNDO, "|abc"},
        {"Ctrl-K", {}, "abc" + HOME + CTRL_K + UNDO, "|abc"},
        {"Ctrl-U", {}, "abc" + CTRL_U + UNDO, "abc|"},
        {"Ctrl-W", {}, "ab cd" + CTRL_W + UNDO, "ab cd|"},
        {"two kills are two steps", {}, "ab cd" + CTRL_W + CTRL_W + UNDO, "ab |"},
        {"Alt-D", {}, "ab cd" + HOME + ALT_D + UNDO, "|ab cd"},
        {"Alt-Backspace", {}, "ab cd" + ALT_BACKSPACE + UNDO, "ab cd|"},
        {"a yank", {}, "ab" + CTRL_W + CTRL_Y + CTRL_Y + UNDO, "ab|"},
        {"a transpose", {}, "ab" + CTRL_T + UNDO, "ab|"},
        {"wide characters", {}, "日本" + BACKSPACE + UNDO, "日本|"},
        {"typing after an undo", {}, "ab" + LEFT + "c" + UNDO + "d" + UNDO, "a|b"},
    });
}

TEST(Line, WalksTheHistory) {
    const std::vector<std::string> two = {"add 1", "add 2"};
    expectLines({
        {"no history", {}, UP + DOWN, "|"},
        {"Up", two, UP, "add 2|"},
        {"Up twice", two, UP + UP, "add 1|"},
        {"Up past the oldest stays", two, UP + UP + UP, "add 1|"},
        {"Ctrl-P and Ctrl-N", two, CTRL_P + CTRL_P + CTRL_N, "add 2|"},
        {"Down past the newest stays", two, "x" + DOWN, "x|"},
        {"the line being typed is kept", two, "ad" + UP + UP + DOWN + DOWN, "ad|"},
        {"Alt-< and Alt->", two, "x" + FIRST, "add 1|"},
        {"back to the line being typed", two, "x" + FIRST + LAST, "x|"},
        {"edits to a recalled line are kept", two, UP + "0" + DOWN + UP, "add 20|"},
        {"and undone there", two, UP + "0" + DOWN + UP + UNDO, "add 2|"},
        {"each recalled line its own edits", two, UP + "0" + UP + "9" + DOWN, "add 20|"},
        {"entering a line puts recalled lines back", two, UP + "0" + DOWN + "add 3\r" + UP + UP,
         "add 2|"},
        {"an edited recalled line entered", two, UP + "0\r" + UP + UP, "add 2|"},
        {"and it is the newest", two, UP + "0\r" + UP, "add 20|"},
        {"no entry repeats the one before", {"add 1", "add 2", "add 2"}, UP + UP, "add 1|"},
        {"a line may come back later", {"a", "b", "a"}, UP + UP + UP, "a|"},
        {"blank lines are not recorded", {"add 1", "  ", ""}, UP, "add 1|"},
        {"a withdrawn line is not recorded", {"add 1"}, "add 2\x03" + UP + UP, "add 1|"},
    });
}

TEST(Line, SearchesTheHistory) {
    const std::vector<std::string> lines = {"add 42", "add 4242", "search 7"};
    expectLines({
        {"found", lines, CTRL_R + "42", "add 42|42"},
        {"a longer pattern", lines, CTRL_R + "4" + "2" + "4", "add |4242"},
        {"the next older", lines, CTRL_R + "42" + CTRL_R, "add |4242"},
        {"and the next", lines, CTRL_R + "42" + CTRL_R + CTRL_R, "add |42"},
        {"no further match keeps the last", lines, CTRL_R + "42" + CTRL_R + CTRL_R + CTRL_R,
         "add |42"},
        {"the next newer", lines, CTRL_R + "42" + CTRL_R + CTRL_R + CTRL_S, "add |4242"},
        {"failed: the line stays", lines, "ad" + CTRL_R + "x", "ad|"},
        {"failed after a match keeps it", lines, CTRL_R + "42x", "add 42|42"},
        {"Backspace shortens", lines, CTRL_R + "42x" + BACKSPACE, "add 42|42"},
        {"aborted", lines, "ad" + CTRL_R + "42" + CTRL_G, "ad|"},
        {"another key ends it and acts", lines, CTRL_R + "sea" + RIGHT, "s|earch 7"},
        {"Ctrl-K after a search", lines, CTRL_R + "42" + CTRL_K, "add 42|"},
        {"the history walk goes on from the line found", lines, CTRL_R + "4242" + DOWN,
         "search 7|"},
        {"the last pattern again", lines, CTRL_R + "4242" + CTRL_G + CTRL_R + CTRL_R, "add |4242"},
        {"forward from the newest finds nothing", lines, CTRL_S + "42", "|"},
        {"forward from an older line", lines, FIRST + CTRL_S + "search", "|search 7"},
        {"wide characters", {"日本語"}, CTRL_R + "本", "日|本語"},
        {"the line being typed is searched too", lines, "add 9" + CTRL_R + "9", "add |9"},
    });
}

TEST(Line, ShowsTheSearchAsReadlineDoes) {
    editor::Line line;
    for (const char* text : {"add 42", "add 4242"}) {
        for (const char c : std::string(text)) {
            line.apply(editor::Command::Insert, static_cast<unsigned char>(c));
        }
        line.enter();
    }
    line.apply(editor::Command::SearchBack);
    EXPECT_TRUE(line.search().active);
    EXPECT_FALSE(line.search().forward);
    line.apply(editor::Command::Insert, '4');
    line.apply(editor::Command::Insert, '2');
    EXPECT_EQ(line.search().pattern, "42");
    EXPECT_FALSE(line.search().failed);
    line.apply(editor::Command::Insert, 'x');
    EXPECT_TRUE(line.search().failed);
    EXPECT_EQ(line.text(), "add 4242");
    line.apply(editor::Command::SearchForward);
    EXPECT_TRUE(line.search().forward);
    line.apply(editor::Command::Accept);
    EXPECT_FALSE(line.search().active);
    EXPECT_EQ(line.text(), "add 4242");
}

TEST(Line, KeepsMemoryBounded) {
    editor::Line line;
    for (std::size_t i = 0; i < editor::Line::HISTORY + 5; ++i) {
        line.apply(editor::Command::Insert, static_cast<char32_t>('a' + i % 26));
        line.apply(editor::Command::Insert, static_cast<char32_t>('a' + i / 26 % 26));
        line.enter();
    }
    EXPECT_EQ(line.historySize(), editor::Line::HISTORY);
    for (std::size_t i = 0; i < editor::Line::LONGEST + 10; ++i) {
        line.apply(editor::Command::Insert, 'x');
    }
    EXPECT_EQ(line.text().size(), editor::Line::LONGEST);
    line.apply(editor::Command::Insert, 0x65e5);  // would go past the end: dropped
    EXPECT_EQ(line.text().size(), editor::Line::LONGEST);
    line.withdraw();

    // Each character typed after a move is a change of its own; only the
    // newest are kept to undo.
    const std::size_t steps = editor::Line::UNDO_STEPS + 50;
    for (std::size_t i = 0; i < steps; ++i) {
        line.apply(editor::Command::Insert, 'x');
        line.apply(editor::Command::Home);
    }
    for (std::size_t i = 0; i < steps; ++i) {
        line.apply(editor::Command::Undo);
    }
    EXPECT_EQ(line.text(), std::string(50, 'x'));
    line.withdraw();

    // Kills and yanks of a long line: the changes kept hold a bounded text.
    for (std::size_t i = 0; i < editor::Line::LONGEST; ++i) {
        line.apply(editor::Command::Insert, 'y');
    }
    for (int i = 0; i < 10; ++i) {
        line.apply(editor::Command::KillToStart);
        line.apply(editor::Command::Yank);
    }
    for (int i = 0; i < 30; ++i) {
        line.apply(editor::Command::Undo);
    }
    EXPECT_EQ(line.text().size(), editor::Line::LONGEST);  // the typing is beyond reach
}

// What each key tells the caller.
TEST(Editor, TellsWhatAKeyMadeOfTheLine) {
    struct EventRow {
        const char* name;
        std::string keys;
        Event event;
        std::string line;  // after Event::Line, what line() holds; otherwise the text
        editor::Options options;
    };
    const EventRow rows[] = {
        {"Enter", "add 5" + LEFT + "\r", Event::Line, "add 5\n", {}},
        {"Ctrl-J", "add 5\n", Event::Line, "add 5\n", {}},
        {"an empty line", "\r", Event::Line, "\n", {}},
        {"Enter in a search takes the line found",
         "add 42\r" + CTRL_R + "4\r",
         Event::Line,
         "add 42\n",
         {}},
        {"Ctrl-D at an empty line", CTRL_D, Event::End, "", {}},
        {"Ctrl-D at a line", "a" + CTRL_D, Event::None, "a", {}},
        {"Ctrl-C", "add 5\x03", Event::Withdrawn, "", {}},
        {"Ctrl-C ignored", "add 5\x03", Event::None, "add 5", {false, false, true, true}},
        {"Ctrl-Z", "ab\x1a", Event::Suspend, "ab", {}},
        {"Ctrl-Z ignored", "ab\x1a", Event::None, "ab", {false, true, false, true}},
        {"Ctrl-Z at an empty line, as at a Windows console",
         "\x1a",
         Event::End,
         "",
         {false, true, false, false, true}},
        {"Ctrl-Z at a line, as at a Windows console",
         "ab\x1a",
         Event::None,
         "ab",
         {false, true, false, false, true}},
        {"Ctrl-Z in a search, as at a Windows console",
         "\x12\x1a",
         Event::None,
         "",
         {false, true, false, false, true}},
        {"Ctrl-backslash", "ab\x1c", Event::Quit, "ab", {}},
        {"Ctrl-backslash ignored", "ab\x1c", Event::None, "ab", {false, true, true, false}},
        {"keys of no command store nothing",
         "a\x1bx\x16\x1d\x1b[2~\x1b[15;5~\x1bOP\x1b[[A\x1b\x1b"
         "b",
         Event::None,
         "ab",
         {}},
        {"a paste is text, its line ends spaces",
         "\x1b[200~add 1\r\nadd\t2\x03\x1b[201~",
         Event::None,
         "add 1  add 2",
         {}},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        Session session({}, nullptr, row.options);
        EXPECT_EQ(session.type(row.keys), row.event);
        if (row.event == Event::Line) {
            EXPECT_EQ(session.editor.line(), row.line);
        } else if (row.event != Event::End && row.event != Event::Withdrawn) {
            EXPECT_EQ(session.editor.text(), row.line);
        }
    }
}

// The search as readline shows it, in place of the prompt, on a screen.
TEST(Editor, ShowsTheSearchInPlaceOfThePrompt) {
    struct ScreenRow {
        const char* name;
        std::string keys;
        std::string row;  // the row of the line, then, without the spaces at its end
        int column;       // the cursor's column
    };
    const ScreenRow rows[] = {
        {"a search begun", CTRL_R, "(reverse-i-search)`':", 22},
        {"found", CTRL_R + "42", "(reverse-i-search)`42': add 4242", 30},
        {"failed", CTRL_R + "42x", "(failed reverse-i-search)`42x': add 4242", 38},
        {"forward", CTRL_R + "42" + CTRL_R + CTRL_S, "(i-search)`42': add 4242", 22},
        {"failed forward", CTRL_S + "4", "(failed i-search)`4':", 22},
        {"aborted", "ad" + CTRL_R + "42" + CTRL_G, "set> ad", 7},
        {"ended by a move", CTRL_R + "42" + LEFT, "set> add 4242", 10},
        {"ended by Tab", CTRL_R + "42\t", "set> add 4242", 11},
    };
    for (const ScreenRow& row : rows) {
        SCOPED_TRACE(row.name);
        Screen screen(80, 24);
        Editor edit(nullptr, {});
        std::string out;
        edit.begin("set> ", {80, 24}, out);
        for (const std::string& line : {std::string("add 42\r"), std::string("add 4242\r")}) {
            for (const char byte : line) {
                edit.feed(static_cast<unsigned char>(byte), out);
            }
            edit.begin("set> ", {80, 24}, out);
        }
        for (const char byte : row.keys) {
            EXPECT_EQ(edit.feed(static_cast<unsigned char>(byte), out), Event::None);
        }
        screen.feed(out);
        EXPECT_TRUE(screen.ok()) << screen.fault();
        EXPECT_EQ(screen.row(2), row.row);
        EXPECT_EQ(screen.cursorRow(), 2);
        EXPECT_EQ(screen.cursorColumn(), row.column);
    }
}

TEST(Editor, DrawsCtrlCAfterTheLineThenAFreshRow) {
    Session session;
    session.type("add 5" + HOME);
    session.out.clear();
    EXPECT_EQ(session.type("\x03"), Event::Withdrawn);
    EXPECT_NE(session.out.find("^C"), std::string::npos);
    EXPECT_EQ(session.editor.text(), "");
    session.editor.begin("set> ", {80, 24}, session.out);
    EXPECT_EQ(session.type("1\r"), Event::Line);
    EXPECT_EQ(session.editor.line(), "1\n");
}

// Tab: the completion callback's matches, inserted or listed.
TEST(Editor, CompletesWithTab) {
    std::size_t limit = 0;
    const editor::Complete complete = [&limit](std::string_view before, std::size_t most) {
        limit = most;
        editor::Matches found;
        if (before == "de") {
            found = {2, {"delete"}, 0, true};
        } else if (before == "delete 1") {
            found = {1, {"1234", "1299"}, 0, false};
        } else if (before == "delete 12") {
            found = {2, {"1234", "1299"}, 0, false};
        } else if (before == "delete 7") {
            found = {1, {"71", "72"}, 3, false};  // 7 alone, left out, shares no more
        }
        return found;
    };
    struct TabRow {
        const char* name;
        std::string keys;
        std::string line;
    };
    const TabRow rows[] = {
        {"a single match, with a space", "de\t", "delete |"},
        {"before the rest of the line", "dex" + LEFT + "\t", "delete |x"},
        {"a common prefix", "delete 1\t", "delete 12|"},
        {"nothing more in common", "delete 12\t", "delete 12|"},
        {"some left out: nothing inserted", "delete 7\t", "delete 7|"},
        {"no match", "x\t", "x|"},
        {"undone as a step of its own", "de\t" + UNDO, "de|"},
    };
    for (const TabRow& row : rows) {
        SCOPED_TRACE(row.name);
        Session session({}, complete);
        EXPECT_EQ(session.type(row.keys), Event::None);
        EXPECT_EQ(session.shown(), row.line);
    }
    {
        Session session({}, complete);
        session.type("x");
        session.out.clear();
        session.type("\t");
        EXPECT_EQ(session.out, "\a");
        EXPECT_EQ(limit, 6u * 22u);  // 80 / 13 columns; 24 rows but the line's and the count's
    }
    {
        Session session({}, complete);
        session.type("delete 12");
        session.out.clear();
        session.type("\t");
        EXPECT_NE(session.out.find("1234         1299\r\n"), std::string::npos) << session.out;
        EXPECT_EQ(session.out.find("more"), std::string::npos);
    }
    {
        Session session({}, complete);
        session.type("delete 7");
        session.out.clear();
        session.type("\t");
        EXPECT_NE(session.out.find("71           72\r\n... and 3 more\r\n"), std::string::npos)
            << session.out;
    }
}

}  // namespace
