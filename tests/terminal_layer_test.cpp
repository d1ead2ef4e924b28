// The terminal layer and its glue in-process, over the terminal in memory
// (system/memory_terminal.h): every way out gives back the modes, the
// signal dispositions and the mask as found, and moves below the line
// first; raw mode is on while a line is edited, after stops too; the editor
// opens only on terminals that echo by lines; writes continue whatever the
// terminal does to them, reads take what is there, and no signal's way out
// waits on a terminal that takes no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "answering_screen.h"
#include "screen_model.h"
#include "shell/line_editor.h"
#include "shell/program.h"
#include "system/memory_descriptors.h"
#include "system/memory_terminal.h"

namespace {

using memory_terminal::Fault;
using memory_terminal::Kind;
using memory_terminal::Script;

constexpr int ENDING[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int HANDLED[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};

struct Edited {
    bool opened = false;
    std::vector<LineRead> reads;
    std::vector<std::string> lines;
    std::string changed;  // what differs from the start once the editor is gone
};

// Opens the editor on the terminal in memory and reads lines, as the
// console does, until one that is no line (or the process has died).
Edited edit(const Script& script, const Completer& complete = {}) {
    setenv("TERM", "xterm", 1);
    memory_terminal::start(script);
    Edited run;
    {
        auto editor = LineEditor::open(
            script.in, script.out,
            complete ? complete : [](std::string_view, std::size_t) { return Completion{}; });
        run.opened = editor != nullptr;
        while (editor != nullptr && run.reads.size() < 16) {
            std::string_view line;
            run.reads.push_back(editor->readLine("set> ", line));
            if (run.reads.back() != LineRead::Line || memory_terminal::trace().died != 0) {
                break;
            }
            run.lines.emplace_back(line);
        }
    }
    run.changed = memory_terminal::changedSinceStart();
    return run;
}

// The indices of the calls of `kind` a run makes.
std::vector<std::size_t> callsOf(Kind kind) {
    std::vector<std::size_t> found;
    const auto& calls = memory_terminal::trace().calls;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].kind == kind) {
            found.push_back(k);
        }
    }
    return found;
}

// A schedule with `fault` at call `k`.
std::vector<Fault> at(std::size_t k, Fault fault) {
    std::vector<Fault> faults(k + 1);
    faults[k] = fault;
    return faults;
}

// The screen the first `count` bytes written make (bracketed paste, and the
// question where the cursor is, which the screen model does not take, left
// out).
Screen screenOf(std::size_t count, int columns = 80) {
    std::string bytes = memory_terminal::trace().written.substr(0, count);
    for (const std::string_view paste : {"\x1b[?2004h", "\x1b[?2004l", "\x1b[6n"}) {
        for (std::size_t at = bytes.find(paste); at != std::string::npos; at = bytes.find(paste)) {
            bytes.erase(at, paste.size());
        }
    }
    Screen screen(columns, 24);
    screen.feed(bytes);
    return screen;
}

// Whether the screen's cursor is at the start of a row with nothing on it or
// below it: below any line drawn.
bool belowEverything(const Screen& screen) {
    if (screen.cursorColumn() != 0 || !screen.ok()) {
        return false;
    }
    for (int r = screen.cursorRow(); r < screen.rows(); ++r) {
        if (!screen.row(r).empty()) {
            return false;
        }
    }
    return true;
}

// Whether the screen's cursor is at the start of the row right below the
// last row drawn, with nothing after it.
bool justBelow(const Screen& screen) {
    return belowEverything(screen)
           && (screen.cursorRow() == 0 || !screen.row(screen.cursorRow() - 1).empty());
}

// Whether the first `count` bytes written leave bracketed paste on.
bool pasteLeftOn(std::size_t count = std::string::npos) {
    const std::string written = memory_terminal::trace().written.substr(0, count);
    const std::size_t on = written.rfind("\x1b[?2004h");
    const std::size_t off = written.rfind("\x1b[?2004l");
    return on != std::string::npos && (off == std::string::npos || off < on);
}

TEST(TerminalLayer, EveryWayOutLeavesTheTerminalAndTheSignalsAsFound) {
    const int ignored[] = {SIGINT, SIGTSTP, SIGQUIT};
    const int blocked[] = {SIGTERM, SIGWINCH};
    const std::size_t pieces[] = {1};
    struct Row {
        const char* name;
        Script script;
        Kind failing;  // the first call of this kind fails with EIO, unless Kind::Raise
        std::vector<LineRead> reads;
    };
    const Row rows[] = {
        {"Enter", {.input = "add 5\r"}, Kind::Raise, {LineRead::Line, LineRead::End}},
        {"two lines typed ahead",
         {.input = "add 5\radd 6\r"},
         Kind::Raise,
         {LineRead::Line, LineRead::Line, LineRead::End}},
        {"end of input in a line", {.input = "add 5"}, Kind::Raise, {LineRead::End}},
        {"Ctrl-D", {.input = "\x04"}, Kind::Raise, {LineRead::End}},
        {"Ctrl-C", {.input = "add\x03"}, Kind::Raise, {LineRead::Withdrawn}},
        {"Ctrl-Z, then Enter",
         {.input = "add\x1a 5\r"},
         Kind::Raise,
         {LineRead::Line, LineRead::End}},
        {"a read error", {.input = "add 5\r"}, Kind::Read, {LineRead::Failed}},
        {"a wait that fails", {.input = "add 5\r"}, Kind::WaitToRead, {LineRead::Failed}},
        {"a write that fails", {.input = "add 5\r"}, Kind::Write, {LineRead::Line, LineRead::End}},
        {"signals ignored from the start, and their keys",
         {.input = "a\x03\x1a\x1c\r", .ignored = ignored},
         Kind::Raise,
         {LineRead::Line, LineRead::End}},
        {"signals blocked from the start",
         {.input = "add 5\r", .blocked = blocked},
         Kind::Raise,
         {LineRead::Line, LineRead::End}},
        {"a non-blocking terminal, a byte a read",
         {.input = "add 5\r", .pieces = pieces, .nonBlocking = true},
         Kind::Raise,
         {LineRead::Line, LineRead::End}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Script script = row.script;
        std::vector<Fault> faults;
        if (row.failing != Kind::Raise) {
            edit(script);
            faults = at(callsOf(row.failing).at(0), {Fault::Type::Failed, EIO});
            script.faults = faults;
        }
        const Edited run = edit(script);
        ASSERT_TRUE(run.opened);
        EXPECT_EQ(run.reads, row.reads);
        EXPECT_EQ(run.changed, "");
        EXPECT_EQ(memory_terminal::trace().died, 0);
        EXPECT_TRUE(belowEverything(screenOf(std::string::npos)))
            << memory_terminal::trace().written;
        EXPECT_FALSE(pasteLeftOn());
    }
}

// Every way out with the cursor on a row above a line's last moves down past
// the rows below it first, and leaves the modes and paste mode as found: at
// 10 columns, with no row below the cursor's, one, two, and a dozen (a
// number of two digits).
TEST(TerminalLayer, EveryWayOutLandsBelowAllOfATallLine) {
    struct Line {
        const char* name;
        std::string keys;
    };
    const Line lines[] = {
        {"the cursor on the last row", "add 5 6 7 8"},
        {"one row below", "add 5 6 7 8\x01"},
        {"two rows below", "add 5 6 7 8 9 10 11\x01"},
        {"twelve rows below", "add " + std::string(120, '7') + "\x01"},
        {"one row below, the cursor inside the line",
         "add 5 6 7 8 9 10 11\x01\x06\x06\x06\x06\x06\x06"},
    };
    enum class Out { End, Enter, Withdrawn, ReadFails, WaitFails, Signal, Quit, Stop };
    struct Way {
        const char* name;
        Out out;
        int signal;
    };
    const Way ways[] = {
        {"the end of input", Out::End, 0},
        {"Enter", Out::Enter, 0},
        {"Ctrl-C", Out::Withdrawn, 0},
        {"a read that fails", Out::ReadFails, 0},
        {"a wait that fails", Out::WaitFails, 0},
        {"SIGTERM", Out::Signal, SIGTERM},
        {"SIGHUP", Out::Signal, SIGHUP},
        {"SIGINT", Out::Signal, SIGINT},
        {"Ctrl-\\", Out::Quit, SIGQUIT},
        {"Ctrl-Z", Out::Stop, 0},
        {"a stop from outside", Out::Signal, SIGTSTP},
    };
    for (const Line& line : lines) {
        for (const Way& way : ways) {
            SCOPED_TRACE(testing::Message() << line.name << ", " << way.name);
            std::string input = line.keys;
            input += way.out == Out::Enter       ? "\r"
                     : way.out == Out::Withdrawn ? "\x03"
                     : way.out == Out::Quit      ? "\x1c"
                     : way.out == Out::Stop      ? "\x1a"
                                                 : "";
            Script script{.input = input, .columns = 10};
            edit(script);
            std::vector<Fault> faults;
            if (way.out == Out::ReadFails || way.out == Out::WaitFails || way.out == Out::Signal) {
                // At the last read or wait of the line: the one after the keys.
                const auto calls =
                    callsOf(way.out == Out::ReadFails ? Kind::Read : Kind::WaitToRead);
                const Fault fault = way.out == Out::Signal ? Fault{Fault::Type::Signal, way.signal}
                                                           : Fault{Fault::Type::Failed, EIO};
                faults = at(calls.at(calls.size() - 1), fault);
            }
            script.faults = faults;
            const Edited run = edit(script);
            const auto& trace = memory_terminal::trace();
            const termios& found = memory_terminal::startingModes();
            for (const auto& stop : trace.stops) {
                EXPECT_TRUE(memory_terminal::same(stop.modes, found)) << "raw while stopped";
                EXPECT_TRUE(justBelow(screenOf(stop.written, 10)))
                    << "stopped inside the line: " << trace.written.substr(0, stop.written);
                EXPECT_FALSE(pasteLeftOn(stop.written));
            }
            if (way.signal != 0 && way.signal != SIGTSTP) {
                ASSERT_EQ(trace.died, way.signal);
                EXPECT_TRUE(memory_terminal::same(trace.death.modes, found)) << "raw after death";
                EXPECT_TRUE(justBelow(screenOf(trace.death.written, 10)))
                    << "died inside the line: " << trace.written.substr(0, trace.death.written);
                EXPECT_FALSE(pasteLeftOn(trace.death.written));
                continue;
            }
            EXPECT_EQ(trace.died, 0);
            EXPECT_EQ(trace.stops.size(), way.out == Out::Stop || way.signal == SIGTSTP ? 1U : 0U);
            EXPECT_EQ(run.changed, "");
            EXPECT_TRUE(justBelow(screenOf(std::string::npos, 10))) << trace.written;
            EXPECT_FALSE(pasteLeftOn());
        }
    }
}

// Giving the terminal back when no line is being edited (as running out of
// memory does, before any line, between lines, and after the last) sets no
// modes: the terminal keeps the ones it has, which are the ones found.
TEST(TerminalLayer, GivingBackWithNoLineEditedSetsNoModes) {
    for (const int lines : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << lines << " lines read before");
        setenv("TERM", "xterm", 1);
        memory_terminal::start({.input = "add 5\radd 6\r"});
        auto editor =
            LineEditor::open(0, 1, [](std::string_view, std::size_t) { return Completion{}; });
        ASSERT_NE(editor, nullptr);
        for (int i = 0; i < lines; ++i) {
            std::string_view line;
            ASSERT_EQ(editor->readLine("set> ", line), LineRead::Line);
        }
        const std::size_t set = callsOf(Kind::SetModes).size();
        const std::size_t written = memory_terminal::trace().written.size();
        LineEditor::restoreTerminal();
        EXPECT_EQ(callsOf(Kind::SetModes).size(), set);
        EXPECT_EQ(memory_terminal::trace().written.size(), written);
        EXPECT_TRUE(
            memory_terminal::same(memory_terminal::modes(), memory_terminal::startingModes()));
        editor.reset();
        EXPECT_EQ(memory_terminal::changedSinceStart(), "");
    }
}

// What ends a line comes back from readLine with the errno it came with,
// also when it came while the terminal was asked where its cursor is after
// a change of size.
TEST(TerminalLayer, AFailureKeepsItsErrnoDuringAResizeToo) {
    const Script clean{.input = "add 5"};
    edit(clean);
    const std::size_t wait = callsOf(Kind::WaitToRead).back();
    struct Row {
        const char* name;
        std::vector<Fault> faults;
    };
    std::vector<Fault> resized = at(wait, {Fault::Type::Resize, 40});
    resized.resize(wait + 4);
    resized[wait + 3] = {Fault::Type::Failed, ENXIO};  // the wait for the answer
    const Row rows[] = {
        {"while a line is edited", at(wait, {Fault::Type::Failed, ENXIO})},
        {"while the answer is awaited", resized},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Script script = clean;
        script.faults = row.faults;
        setenv("TERM", "xterm", 1);
        memory_terminal::start(script);
        auto editor =
            LineEditor::open(0, 1, [](std::string_view, std::size_t) { return Completion{}; });
        ASSERT_NE(editor, nullptr);
        std::string_view line;
        errno = 0;
        EXPECT_EQ(editor->readLine("set> ", line), LineRead::Failed);
        EXPECT_EQ(errno, ENXIO);
        EXPECT_EQ(memory_terminal::trace().written.find("\x1b[6n") != std::string::npos,
                  row.faults.size() > wait + 1);
    }
}

// A stop while the terminal is asked where its cursor is, and a change of
// width while stopped: the line goes on once continued, drawn for the width
// the window has then, keys and all.
TEST(TerminalLayer, AfterAStopTheLineGoesOnForTheWidthOfThen) {
    const std::string typed = "add 5 6 7 8 9 10 11 12";
    const int narrower[] = {10};
    struct Row {
        const char* name;
        std::string input;
        bool stopAwaitingAnswer;  // else Ctrl-Z
    };
    const Row rows[] = {
        {"Ctrl-Z, then Home and a letter", typed + "\x1a\x01X\r", false},
        {"a stop while the answer is awaited", typed + "\x01X\r", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t pieces[] = {typed.size(), 1};
        Script script{.input = row.input, .pieces = pieces, .widthsWhileStopped = narrower};
        std::vector<Fault> faults;
        if (row.stopAwaitingAnswer) {
            edit(script);
            const std::size_t wait = callsOf(Kind::WaitToRead).at(1);  // after the line is typed
            faults = at(wait, {Fault::Type::Resize, 40});
            faults.resize(wait + 4);
            faults[wait + 3] = {Fault::Type::Signal, SIGTSTP};  // the wait for the answer
            script.faults = faults;
        }
        const Edited run = edit(script);
        EXPECT_EQ(run.lines, std::vector<std::string>{"X" + typed + "\n"});
        const auto& trace = memory_terminal::trace();
        EXPECT_EQ(trace.stops.size(), 1U);
        EXPECT_EQ(trace.died, 0);
        EXPECT_EQ(run.changed, "");
        // At 10 columns, the line entered stands on three rows of its own.
        const Screen screen = screenOf(std::string::npos, 10);
        ASSERT_TRUE(screen.ok()) << screen.fault();
        int first = screen.cursorRow();
        while (first > 0 && screen.row(first).rfind("set> X", 0) != 0) {
            --first;
        }
        EXPECT_EQ(screen.text(first, first + 2), "set> X" + typed) << trace.written;
    }
}

// A window that tells no size, or none of one side, is taken as 80 columns
// by 24 rows: a line of two rows there is drawn, and moved over, byte for
// byte as in a window of that size.
TEST(TerminalLayer, AWindowOfNoSizeIsTakenAsEightyByTwentyFour) {
    const std::string input = "add " + std::string(90, '7') + "\x01X\r";
    edit({.input = input, .columns = 80, .rows = 24});
    const std::string drawn = memory_terminal::trace().written;
    const struct {
        const char* name;
        int columns;
        int rows;
    } rows[] = {{"no size", 0, 0}, {"no columns", 0, 24}, {"no rows", 40, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edit({.input = input, .columns = row.columns, .rows = row.rows});
        EXPECT_EQ(memory_terminal::trace().written, drawn);
    }
}

// A signal that comes while a handler gives the terminal back waits for that
// handler to end: the line is ended once, and the program then dies of it
// with the terminal as found. A stop from outside, or the end of the
// program, then each ending signal at each call the first handler makes.
TEST(TerminalLayer, ASignalDuringAHandlerWaitsForItsEnd) {
    const Script clean{.input = "add 5 6 7 8 9 10 11 12\x01", .columns = 10};
    for (const int first : {SIGTSTP, SIGTERM}) {
        edit(clean);
        const std::size_t wait = callsOf(Kind::WaitToRead).back();
        Script script = clean;
        auto faults = at(wait, {Fault::Type::Signal, first});
        script.faults = faults;
        edit(script);
        std::vector<std::size_t> inHandler;
        const auto& calls = memory_terminal::trace().calls;
        for (std::size_t k = wait + 1; k < calls.size(); ++k) {
            if (calls[k].inHandler) {
                inHandler.push_back(k);
            }
        }
        ASSERT_FALSE(inHandler.empty());
        for (const int second : ENDING) {
            for (const std::size_t k : inHandler) {
                SCOPED_TRACE(testing::Message() << sigabbrev_np(first) << ", then "
                                                << sigabbrev_np(second) << " at call " << k);
                std::vector<Fault> both = faults;
                both.resize(std::max(both.size(), k + 1));
                both[k] = {Fault::Type::Signal, second};
                script.faults = both;
                edit(script);
                const auto& trace = memory_terminal::trace();
                ASSERT_NE(trace.died, 0);
                EXPECT_TRUE(
                    memory_terminal::same(trace.death.modes, memory_terminal::startingModes()));
                EXPECT_TRUE(justBelow(screenOf(trace.death.written, 10)))
                    << trace.written.substr(0, trace.death.written);
            }
        }
    }
}

// Bracketed paste is on whenever the terminal is read for a line, whether
// its keys come apart or were typed ahead in one read, and off after the
// last.
TEST(TerminalLayer, BracketedPasteIsOnWhileEachLineIsEdited) {
    const std::size_t apart[] = {3};
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "typed ahead" : "a line a read");
        Script script{.input = "a\t\rb\t\rc\r"};
        if (!together) {
            script.pieces = apart;
        }
        const Edited run = edit(script);
        EXPECT_EQ(run.lines, (std::vector<std::string>{"a\n", "b\n", "c\n"}));
        const auto& trace = memory_terminal::trace();
        std::size_t written = 0;
        std::size_t reads = 0;
        for (const auto& call : trace.calls) {
            if (call.kind == Kind::Write && call.result > 0) {
                written += static_cast<std::size_t>(call.result);
            } else if (call.kind == Kind::Read) {
                EXPECT_TRUE(pasteLeftOn(written)) << trace.written.substr(0, written);
                ++reads;
            }
        }
        EXPECT_EQ(reads, together ? 2U : 4U);
        EXPECT_FALSE(pasteLeftOn());
    }
}

// A change of size as a line ends is the next line's business only as far
// as its size goes, read afresh as it begins: the terminal is not asked
// where its cursor is.
TEST(TerminalLayer, AResizeAsALineEndsAsksNothingOfTheNext) {
    const Script clean{.input = "add 5\radd 6\r"};
    edit(clean);
    // The write that ends the first line: the first to bring a line end.
    std::size_t ending = 0;
    std::size_t written = 0;
    for (const std::size_t k : callsOf(Kind::Write)) {
        written += static_cast<std::size_t>(memory_terminal::trace().calls[k].result);
        if (memory_terminal::trace().written.substr(0, written).find("\r\n") != std::string::npos) {
            ending = k;
            break;
        }
    }
    ASSERT_NE(ending, 0U);
    Script script = clean;
    const auto faults = at(ending, {Fault::Type::Resize, 40});
    script.faults = faults;
    const Edited run = edit(script);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"add 5\n", "add 6\n"}));
    EXPECT_EQ(memory_terminal::trace().written.find("\x1b[6n"), std::string::npos)
        << memory_terminal::trace().written;
    EXPECT_EQ(run.changed, "");
}

// An exception out of a line (a completion that could not get its memory)
// leaves the terminal as found: the modes, paste mode, and the line ended.
TEST(TerminalLayer, AnExceptionOutOfALineGivesTheTerminalBack) {
    setenv("TERM", "xterm", 1);
    memory_terminal::start({.input = "add 5 6 7 8 9 10 11 12\x01\t\r", .columns = 10});
    {
        auto editor = LineEditor::open(
            0, 1, [](std::string_view, std::size_t) -> Completion { throw std::bad_alloc(); });
        ASSERT_NE(editor, nullptr);
        std::string_view line;
        EXPECT_THROW(editor->readLine("set> ", line), std::bad_alloc);
        EXPECT_TRUE(
            memory_terminal::same(memory_terminal::modes(), memory_terminal::startingModes()));
        EXPECT_FALSE(pasteLeftOn());
        EXPECT_TRUE(justBelow(screenOf(std::string::npos, 10))) << memory_terminal::trace().written;
    }
    EXPECT_EQ(memory_terminal::changedSinceStart(), "");
}

TEST(TerminalLayer, ASignalAtAnyCallEndsOrGoesOnWithTheTerminalAsFound) {
    // The clean run's calls: setting up, a line, giving back, and the end.
    const Script clean{.input = "add 5\r"};
    edit(clean);
    const std::size_t calls = memory_terminal::trace().calls.size();
    for (const int signal : HANDLED) {
        for (std::size_t k = 0; k < calls; ++k) {
            SCOPED_TRACE(testing::Message() << sigabbrev_np(signal) << " at call " << k);
            Script script = clean;
            const auto faults = at(k, {Fault::Type::Signal, signal});
            script.faults = faults;
            const Edited run = edit(script);
            const auto& trace = memory_terminal::trace();
            for (const auto& stop : trace.stops) {
                EXPECT_TRUE(memory_terminal::same(stop.modes, memory_terminal::startingModes()))
                    << "raw while stopped";
                EXPECT_TRUE(belowEverything(screenOf(stop.written))) << "stopped inside the line";
            }
            const bool ending =
                std::find(std::begin(ENDING), std::end(ENDING), signal) != std::end(ENDING);
            if (ending) {
                ASSERT_EQ(trace.died, signal);
                EXPECT_TRUE(
                    memory_terminal::same(trace.death.modes, memory_terminal::startingModes()))
                    << "raw after death";
                EXPECT_TRUE(belowEverything(screenOf(trace.death.written)))
                    << "died inside the line: " << trace.written.substr(0, trace.death.written);
                continue;
            }
            EXPECT_EQ(trace.died, 0);
            EXPECT_EQ(run.lines, std::vector<std::string>{"add 5\n"});
            EXPECT_EQ(run.changed, "");
            EXPECT_TRUE(belowEverything(screenOf(std::string::npos)));
        }
    }
}

TEST(TerminalLayer, RawModeIsOnWhileALineIsEditedAfterStopsToo) {
    const std::size_t bytes[] = {1};
    const int narrower[] = {12, 30};
    struct Row {
        const char* name;
        std::string input;
        int outsideStops;  // SIGTSTP from outside at as many waits, from the second on
        std::size_t stops;
        std::size_t tabs;
    };
    const Row rows[] = {
        {"typing", "a\tb\t\r", 0, 0, 2},
        {"after Ctrl-Z and fg",
         "a\t\x1a"
         "b\t\r",
         0, 1, 2},
        {"after Ctrl-Z twice in one line",
         "a\t\x1a"
         "b\t\x1a"
         "c\t\r",
         0, 2, 3},
        {"after a stop from outside, twice", "a\tb\tc\t\r", 2, 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Script script{.input = row.input, .pieces = bytes, .widthsWhileStopped = narrower};
        std::vector<Fault> faults;
        for (int i = 1; i <= row.outsideStops; ++i) {
            // At the second wait from the last stop on.
            script.faults = faults;
            edit(script);
            const auto waits = callsOf(Kind::WaitToRead);
            std::size_t seen = 0;
            std::size_t k = 0;
            for (const std::size_t wait : waits) {
                if (faults.empty() || wait > faults.size()) {
                    if (++seen == 2) {
                        k = wait;
                        break;
                    }
                }
            }
            faults.resize(k + 1);
            faults[k] = {Fault::Type::Signal, SIGTSTP};
        }
        script.faults = faults;
        std::vector<bool> raw;
        const Edited run = edit(script, [&raw](std::string_view, std::size_t) {
            raw.push_back(memory_terminal::raw(memory_terminal::modes()));
            return Completion{};
        });
        EXPECT_EQ(raw, std::vector<bool>(row.tabs, true));
        const auto& trace = memory_terminal::trace();
        ASSERT_EQ(trace.stops.size(), row.stops);
        for (const auto& stop : trace.stops) {
            EXPECT_TRUE(memory_terminal::same(stop.modes, memory_terminal::startingModes()));
        }
        // Ctrl-Z stops the whole job, as the terminal's key does.
        const std::size_t keys =
            static_cast<std::size_t>(std::count(row.input.begin(), row.input.end(), '\x1a'));
        ASSERT_EQ(callsOf(Kind::SignalJob).size(), keys);
        for (const std::size_t k : callsOf(Kind::SignalJob)) {
            EXPECT_EQ(trace.calls[k].argument, SIGTSTP);
        }
        // The window's size is asked as each line starts, and once more after
        // each stop: the width it took meanwhile is drawn for.
        EXPECT_EQ(callsOf(Kind::WindowSize).size(), run.reads.size() + row.stops);
        EXPECT_EQ(run.changed, "");
        EXPECT_EQ(trace.died, 0);
    }
}

TEST(TerminalLayer, RawModeTurnsOffWhatWouldTakeKeysFromTheEditor) {
    termios during{};
    edit({.input = "\t\r"}, [&during](std::string_view, std::size_t) {
        during = memory_terminal::modes();
        return Completion{};
    });
    const termios& found = memory_terminal::startingModes();
    struct Row {
        const char* name;
        tcflag_t termios::*field;
        tcflag_t flag;
        bool kept;
    };
    const Row rows[] = {
        {"ICANON: keys as typed", &termios::c_lflag, ICANON, false},
        {"ECHO", &termios::c_lflag, ECHO, false},
        {"ISIG: Ctrl-C, Ctrl-Z and Ctrl-\\ reach the editor", &termios::c_lflag, ISIG, false},
        {"IEXTEN: Ctrl-V and Ctrl-O reach it", &termios::c_lflag, IEXTEN, false},
        {"IXON: Ctrl-S and Ctrl-Q reach it", &termios::c_iflag, IXON, false},
        {"ICRNL: Enter comes as CR", &termios::c_iflag, ICRNL, false},
        {"OPOST: line ends written as the terminal had them", &termios::c_oflag, OPOST, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(found.*row.field & row.flag, 0U);
        EXPECT_EQ((during.*row.field & row.flag) != 0, row.kept);
    }
    EXPECT_EQ(during.c_cc[VMIN], 1);
    // Ctrl-S, which IXON would have eaten, starts a search forward.
    const std::size_t keys[] = {1};
    edit({.input = "\x13\x07\r", .pieces = keys});
    EXPECT_NE(memory_terminal::trace().written.find("(i-search)`'"), std::string::npos);
}

TEST(TerminalLayer, ADumbTerminalOrNoneNamedGetsTheOneRowPainter) {
    struct Row {
        const char* name;
        const char* term;  // null: unset
        bool dumb;
    };
    const Row rows[] = {{"xterm", "xterm", false},
                        {"dumb", "dumb", true},
                        {"empty", "", true},
                        {"unset", nullptr, true},
                        {"unknown", "no-such-terminal", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        memory_terminal::start({.input = "add 5\r"});
        if (row.term == nullptr) {
            unsetenv("TERM");
        } else {
            setenv("TERM", row.term, 1);
        }
        {
            auto editor =
                LineEditor::open(0, 1, [](std::string_view, std::size_t) { return Completion{}; });
            std::string_view line;
            ASSERT_EQ(editor->readLine("set> ", line), LineRead::Line);
        }
        // The one-row painter moves with CR, BS and spaces only, and has no
        // bracketed paste.
        EXPECT_EQ(memory_terminal::trace().written.find('\x1b') == std::string::npos, row.dumb)
            << memory_terminal::trace().written;
    }
    setenv("TERM", "xterm", 1);
}

TEST(TerminalLayer, MarksInColourUnlessNoColorIsSet) {
    struct Row {
        const char* noColor;  // null: unset
        bool colour;
    };
    const Row rows[] = {{nullptr, true}, {"", true}, {"1", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.noColor == nullptr ? "unset" : row.noColor);
        memory_terminal::start({.input = "shw\r"});
        setenv("TERM", "xterm", 1);
        if (row.noColor == nullptr) {
            unsetenv("NO_COLOR");
        } else {
            setenv("NO_COLOR", row.noColor, 1);
        }
        {
            auto editor = LineEditor::open(
                0, 1, [](std::string_view, std::size_t) { return Completion{}; },
                [](std::string_view text, std::size_t, std::vector<editor::Mark>& marks) {
                    marks.assign({{0, text.size()}});
                    return std::size_t{0};
                });
            std::string_view line;
            ASSERT_EQ(editor->readLine("set> ", line), LineRead::Line);
            EXPECT_EQ(line, "shw\n");
        }
        const std::string& written = memory_terminal::trace().written;
        EXPECT_NE(written.find(row.colour ? "\x1b[4;31m" : "\x1b[4m"), std::string::npos)
            << written;
        EXPECT_EQ(written.find("31m") != std::string::npos, row.colour);
    }
    unsetenv("NO_COLOR");
}

TEST(TerminalLayer, TheEditorOpensOnlyOnTerminalsThatEchoByLines) {
    struct Row {
        const char* name;
        bool in;
        bool out;
        tcflag_t off;
        bool edits;
    };
    const Row rows[] = {
        {"both terminals", true, true, 0, true},      {"output to a file", true, false, 0, false},
        {"input from a file", false, true, 0, false}, {"no echo", true, true, ECHO, false},
        {"not by lines", true, true, ICANON, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        memory::Script console;
        console.input = "quit\n";
        console.terminal = row.out;
        memory::start(console);
        const Script terminal{
            .input = "quit\r", .inIsTerminal = row.in, .outIsTerminal = row.out, .off = row.off};
        setenv("TERM", "xterm", 1);
        memory_terminal::start(terminal);
        EXPECT_EQ(runProgram({}), 0);
        EXPECT_EQ(memory_terminal::trace().read > 0, row.edits);
        EXPECT_EQ(memory::trace().read > 0, !row.edits);
        EXPECT_EQ(memory_terminal::changedSinceStart(), "");
        // Each descriptor asked once whether it is a terminal: the output by
        // the console, the input as its modes are read.
        EXPECT_LE(callsOf(Kind::GetModes).size(), 1U);
    }
}

TEST(TerminalLayer, WritesGoOnWhateverTheTerminalDoesToThem) {
    const Script clean{.input = "add 5 6 7 8 9\x01\x06\r"};
    edit(clean);
    const std::string whole = memory_terminal::trace().written;
    const auto writes = callsOf(Kind::Write);
    const Fault faults[] = {{Fault::Type::Short},
                            {Fault::Type::Failed, EINTR},
                            {Fault::Type::WouldBlock},
                            {Fault::Type::Signal, SIGWINCH}};
    for (const Fault& fault : faults) {
        for (const std::size_t k : writes) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << static_cast<int>(fault.type) << " at call " << k);
            Script script = clean;
            const auto schedule = at(k, fault);
            script.faults = schedule;
            const Edited run = edit(script);
            EXPECT_EQ(run.lines, std::vector<std::string>{"add 5 6 7 8 9\n"});
            if (fault.type != Fault::Type::Signal) {
                EXPECT_EQ(memory_terminal::trace().written, whole);
            }
            EXPECT_EQ(run.changed, "");
        }
    }
}

TEST(TerminalLayer, ReadsTakeWhatTheTerminalHas) {
    // A paste of 16,000 bytes: a handful of reads, and one line.
    std::string paste = "\x1b[200~" + std::string(16000, '7') + "\x1b[201~\r";
    Edited run = edit({.input = paste});
    ASSERT_EQ(run.lines.size(), 1U);
    EXPECT_EQ(run.lines[0], std::string(16000, '7') + "\n");
    EXPECT_LE(callsOf(Kind::Read).size(), 6U);
    EXPECT_LE(callsOf(Kind::WaitToRead).size(), 6U);
    // Lines typed ahead come in one read, each to its own line.
    run = edit({.input = "add 1\radd 2\r\x03search 1\r"});
    EXPECT_EQ(run.lines, (std::vector<std::string>{"add 1\n", "add 2\n"}));
    EXPECT_EQ(run.reads.size(), 3U);
    edit({.input = "add 1\radd 2\r"});
    EXPECT_EQ(callsOf(Kind::Read).size(), 2U);  // the lines, then the end
}

// Between the lines of a paste the terminal stays raw: given back, it would
// echo the rest of the paste as it comes. It is given back after a line that
// the paste does not go on past, and at the end.
TEST(TerminalLayer, StaysRawBetweenTheLinesOfAPaste) {
    const std::size_t pieces[] = {9};
    Edited run =
        edit({.input = "\x1b[200~add 1\radd 2\r\nadd 3\r\x1b[201~show\r", .pieces = pieces});
    EXPECT_EQ(run.lines, (std::vector<std::string>{"add 1\n", "add 2\n", "add 3\n", "show\n"}));
    // Raw for the paste's lines and the one after, given back; raw for the
    // end, given back.
    EXPECT_EQ(callsOf(Kind::SetModes).size(), 4U);
    EXPECT_EQ(run.changed, "");
}

TEST(TerminalLayer, AnEndingSignalEndsAtOnceOnATerminalThatTakesNoOutput) {
    for (const int signal : ENDING) {
        for (const bool nonBlocking : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << sigabbrev_np(signal) << (nonBlocking ? ", non-blocking" : ""));
            const Script clean{.input = "add 5\r", .nonBlocking = nonBlocking};
            edit(clean);
            // The signal comes while the prompt's write waits for the terminal.
            Script script = clean;
            script.stalled = true;
            const auto faults = at(callsOf(Kind::Write).at(0), {Fault::Type::Signal, signal});
            script.faults = faults;
            edit(script);
            const auto& trace = memory_terminal::trace();
            EXPECT_EQ(trace.died, signal);
            EXPECT_EQ(trace.hangsInHandler, 0);
            EXPECT_TRUE(memory_terminal::same(trace.death.modes, memory_terminal::startingModes()));
        }
    }
}

TEST(TerminalLayer, AContinueDrawsTheLineOnceBelowItself) {
    // A line of three rows at 10 columns, the cursor on its first; then a
    // SIGCONT with no stop, or a stop from outside, at the next wait; on a
    // non-blocking terminal, each write after it would block at first.
    for (const bool full : {false, true}) {
        for (const int signal : {SIGCONT, SIGTSTP}) {
            SCOPED_TRACE(testing::Message()
                         << sigabbrev_np(signal) << (full ? ", the terminal full" : ""));
            const Script clean{.input = "add 5 6 7 8 9 10\x01", .columns = 10, .nonBlocking = full};
            edit(clean);
            Script script = clean;
            const std::size_t wait = callsOf(Kind::WaitToRead).back();
            auto faults = at(wait, {Fault::Type::Signal, signal});
            if (full) {
                script.faults = faults;
                edit(script);
                for (const std::size_t k : callsOf(Kind::Write)) {
                    if (k > wait) {
                        faults.resize(std::max(faults.size(), k + 1));
                        faults[k] = {Fault::Type::WouldBlock};
                    }
                }
            }
            script.faults = faults;
            edit(script);
            const Screen screen = screenOf(std::string::npos, 10);
            ASSERT_TRUE(screen.ok()) << screen.fault();
            EXPECT_EQ(screen.text(0, 2), "set> add 5 6 7 8 9 10");
            EXPECT_EQ(screen.text(3, 5), "set> add 5 6 7 8 9 10");
            EXPECT_EQ(screen.row(6), "");
        }
    }
}

// After a change of size the terminal is asked where its cursor is, and the
// painter goes up to the line's first row as the answer tells: a line of two
// rows at 20 columns, the cursor on the second, the window then 12 wide (a
// terminal that wraps again puts the cursor at column 4 of the line's third
// row, two rows down, one that cuts rows at column 8 of its second). Without
// the kind known it goes up the fewer. What is typed between the question
// and the answer is kept, in order; an answer after the deadline is read as
// no key; a second change of size asks again, and the last answer is taken.
TEST(TerminalLayer, AskedAfterAResizeTheTerminalSaysHowItMovedTheLine) {
    const std::string typed = "add 5 6 7 8 9 10 11 12";
    constexpr std::size_t TYPED = 22;
    const struct {
        const char* name;
        std::string between;  // what comes after the resize, before Enter
        std::vector<std::size_t> pieces;
        std::vector<std::size_t> deadlines;
        bool again;        // first a resize to 30 columns, then to 12 while the answer is awaited
        const char* kept;  // the keys typed meanwhile, at the line's end
        int up;            // the rows the redraw for 12 columns goes up
        bool known;        // the old drawing written over; else its first row erased first
    } rows[] = {
        {"answered, wrapped again", "\x1b[3;4R", {TYPED, 6, 1}, {}, false, "", 2, true},
        {"answered, cut", "\x1b[2;8R", {TYPED, 6, 1}, {}, false, "", 1, true},
        {"no answer", "", {TYPED, 1}, {TYPED}, false, "", 1, false},
        {"a late answer, dropped", "\x1b[3;4R", {TYPED, 6, 1}, {TYPED}, false, "", 1, false},
        {"a key before the answer", "9\x1b[3;4R", {TYPED, 1, 6, 1}, {}, false, "9", 2, true},
        {"keys around it in one read", "9\x1b[3;4R0", {TYPED, 8, 1}, {}, false, "90", 2, true},
        {"a key with no answer", "9", {TYPED, 1, 1}, {TYPED + 1}, false, "9", 1, false},
        {"a second resize", "\x1b[1;28R\x1b[3;4R", {TYPED, 14, 1}, {}, true, "", 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = typed + row.between + "\r";
        Script script{
            .input = input, .pieces = row.pieces, .deadlines = row.deadlines, .columns = 20};
        edit(script);
        const std::size_t wait = callsOf(Kind::WaitToRead).at(1);  // after the line is typed
        std::vector<Fault> faults = at(wait, {Fault::Type::Resize, row.again ? 30 : 12});
        if (row.again) {
            // The wait for the answer, after the size is read and the question written.
            faults.resize(wait + 4);
            faults[wait + 3] = {Fault::Type::Resize, 12};
        }
        script.faults = faults;
        const Edited run = edit(script);
        EXPECT_EQ(run.lines, std::vector<std::string>{typed + row.kept + "\n"});
        const std::string& written = memory_terminal::trace().written;
        const std::size_t asked = written.rfind("\x1b[6n");
        ASSERT_NE(asked, std::string::npos);
        EXPECT_EQ(written.find("\x1b[6n") != asked, row.again) << "asked once for each resize";
        const std::string redraw = "\r\x1b[" + std::string(row.up > 1 ? "2" : "") + "A"
                                   + (row.known ? "" : "\x1b[K") + "set> ";
        EXPECT_EQ(written.substr(asked + 4, redraw.size()), redraw) << written.substr(asked);
        EXPECT_EQ(run.changed, "");
    }
}

// Writes by the time each was made: the time of the write that took byte
// `at` of what was written.
long long writtenAt(std::size_t at) {
    std::size_t end = 0;
    for (const auto& call : memory_terminal::trace().calls) {
        if (call.kind == Kind::Write && call.result > 0) {
            end += static_cast<std::size_t>(call.result);
            if (at < end) {
                return call.at;
            }
        }
    }
    return -1;
}

// The screen's rows down to the cursor's, and what made them, for a message.
std::string rowsOf(const Screen& screen) {
    std::string rows;
    for (int r = 0; r <= screen.cursorRow(); ++r) {
        rows += "|" + screen.row(r) + "|\n";
    }
    for (const char c : memory_terminal::trace().written) {
        rows += c == '\x1b' ? std::string("\\e")
                : c == '\r' ? std::string("\\r")
                            : std::string(1, c);
    }
    return rows;
}

// Whether the rows just above the last prompt, on the row above the
// cursor, hold `line` from their first column, whole, on a screen `columns`
// wide: the line entered as it was last drawn.
bool drawnLast(const Screen& screen, const std::string& line, int columns) {
    const int rows = (static_cast<int>(line.size()) + columns - 1) / columns;
    const int prompt = screen.cursorRow() - 1;
    return screen.ok() && screen.cursorColumn() == 0 && prompt - rows >= 0
           && screen.text(prompt - rows, prompt - 1) == line && screen.row(prompt) == "set>";
}

// Whether the row above the last line's drawing is what was there before
// the line: no row of an older drawing is left between.
bool nothingLeftAbove(const Screen& screen, const std::string& line, int columns) {
    const int rows = (static_cast<int>(line.size()) + columns - 1) / columns;
    const int above = screen.cursorRow() - 2 - rows;
    return above >= 0 && screen.row(above) == "~";
}

// A line of two rows at 40 columns, three at 25, then a run of changes of
// width (the last back to 40, or on to 30), and Enter at three seconds: the
// line entered is the one typed, and the last drawing before Enter shows it
// whole, its prompt included, from the first column of its first row: on a
// terminal that cuts its rows and on one that wraps them again, whatever
// its answers to where the cursor is, and however late they come.
TEST(TerminalLayer, EveryRunOfResizesEndsWithTheLineDrawnRight) {
    const std::string typed = "add 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
    const std::string input = typed + "\r";
    std::vector<long long> times(input.size(), 0);
    times.back() = 3000;
    using memory_terminal::TimedResize;
    const struct {
        const char* name;
        std::vector<int> lateness;  // empty: at once; -1: never
        int copies;
        std::vector<TimedResize> resizes;
        bool known;  // the kind known by the last drawing
    } rows[] = {
        {"one, answered at once", {}, 1, {{100, 25}}, true},
        {"there and back 50 ms apart, answers 80 ms late", {80}, 1, {{100, 25}, {150, 40}}, true},
        {"there and back 50 ms apart, no answer", {-1}, 1, {{100, 25}, {150, 40}}, true},
        {"there and back 100 ms apart, no answer", {-1}, 1, {{100, 25}, {200, 40}}, true},
        {"there and back 150 ms apart, no answer", {-1}, 1, {{100, 25}, {250, 40}}, true},
        {"three 60 ms apart, answers 80 ms late", {80}, 1, {{100, 25}, {160, 40}, {220, 30}}, true},
        {"answered after the wait, then in time", {300, 30}, 1, {{100, 25}, {1000, 40}}, false},
        {"the first answered in the second's wait", {910, 30}, 1, {{100, 25}, {1000, 40}}, false},
        {"each answered twice", {80}, 2, {{100, 25}, {150, 40}}, true},
        {"the second answered before the first", {120, 10}, 1, {{100, 25}, {150, 40}}, true},
        {"only the second answered", {-1, 30}, 1, {{100, 25}, {150, 40}}, true},
    };
    for (const auto& row : rows) {
        for (const bool rewraps : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << row.name << (rewraps ? ", rewrapping" : ", cutting"));
            AnsweringScreen screen(rewraps, 20);
            const Script script{.input = input,
                                .typedAt = times,
                                .resizes = row.resizes,
                                .display = &screen,
                                .lateness = row.lateness,
                                .copies = row.copies,
                                .columns = 40};
            const Edited run = edit(script);
            EXPECT_EQ(run.lines, std::vector<std::string>{typed + "\n"});
            const int columns = row.resizes.back().columns;
            EXPECT_TRUE(drawnLast(screen.screen, "set> " + typed, columns))
                << screen.screen.fault() << "\n"
                << rowsOf(screen.screen);
            // Once the kind is known, no row of an older drawing is left
            // above; the first drawing after a wait with no answer may leave
            // some on a terminal that wraps its rows again.
            if (row.known || !rewraps) {
                EXPECT_TRUE(nothingLeftAbove(screen.screen, "set> " + typed, columns))
                    << rowsOf(screen.screen);
            }
            EXPECT_EQ(run.changed, "");
        }
    }
}

// The wait for the answer after a change of size runs from the question,
// whatever is typed meanwhile: ten keys 100 ms apart from the change on, at
// a terminal that never answers (or that answers 150 ms late), are drawn
// by the deadline (or with the answer), then each as it comes; a second
// change during the wait asks again, and the wait runs from that question,
// but for no more than a second from the first.
TEST(TerminalLayer, KeysTypedWhileAnAnswerIsAwaitedAreDrawnByItsDeadline) {
    const std::string keys = "qwyuiopzxc";  // in no sequence the painter writes, nor the prompt
    const std::string input = "add " + keys + "\r";
    std::vector<long long> times(input.size(), 0);
    for (std::size_t k = 4; k < input.size(); ++k) {
        times[k] = 100 + 100 * static_cast<long long>(k - 4);
    }
    using memory_terminal::TimedResize;
    const struct {
        const char* name;
        std::vector<int> lateness;
        std::vector<TimedResize> resizes;
        long long drawn;  // when the first key shows
    } rows[] = {
        {"no answer", {-1}, {{100, 30}}, 300},
        {"an answer 150 ms late", {150}, {{100, 30}}, 250},
        {"a second change during the wait, no answer", {-1}, {{100, 30}, {180, 35}}, 380},
        {"changes every 150 ms for 900 ms, no answer: a second at most",
         {-1},
         {{100, 30}, {250, 35}, {400, 30}, {550, 35}, {700, 30}, {850, 35}, {1000, 30}},
         1100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnsweringScreen screen(true);
        const Script script{.input = input,
                            .typedAt = times,
                            .resizes = row.resizes,
                            .display = &screen,
                            .lateness = row.lateness};
        const Edited run = edit(script);
        EXPECT_EQ(run.lines, std::vector<std::string>{"add " + keys + "\n"});
        const std::string& written = memory_terminal::trace().written;
        const std::size_t asked = written.rfind("\x1b[6n");
        ASSERT_NE(asked, std::string::npos);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            SCOPED_TRACE(keys[k]);
            const std::size_t drawn = written.find(keys[k], asked);
            ASSERT_NE(drawn, std::string::npos);
            const long long typed = 100 + 100 * static_cast<long long>(k);
            EXPECT_EQ(writtenAt(drawn), std::max(typed, row.drawn));
        }
    }
}

// Text and a key that stops, quits or withdraws the line, in one read: the
// text is drawn before the key acts, and the line ended below it.
TEST(TerminalLayer, TextReadWithAKeyThatLeavesTheLineIsDrawnFirst) {
    const struct {
        const char* name;
        std::string input;
    } rows[] = {
        {"Ctrl-C", "add 5\x03"},
        {"Ctrl-Z", "add 5\x1a"},
        {"Ctrl-\\", "add 5\x1c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edit({.input = row.input});
        const auto& trace = memory_terminal::trace();
        const std::size_t left = !trace.stops.empty() ? trace.stops[0].written
                                 : trace.died != 0    ? trace.death.written
                                                      : trace.written.size();
        const Screen screen = screenOf(left);
        EXPECT_EQ(screen.row(0).substr(0, 10), "set> add 5") << trace.written;
        EXPECT_TRUE(belowEverything(screen)) << trace.written;
    }
}

// A terminal that answers where its cursor is after each sample of a
// grapheme written from its first column, as its own rule draws it.
class SampleWidths : public memory_terminal::Display {
public:
    explicit SampleWidths(std::vector<std::pair<std::string, int>> rule)
        : widths(std::move(rule)) {}
    void reset(int, int) override { row.clear(); }
    void written(std::string_view bytes) override {
        for (const char c : bytes) {
            row = c == '\r' ? std::string() : row + c;
        }
    }
    void resized(int) override {}
    [[nodiscard]] int cursorRow() const override { return 1; }
    [[nodiscard]] int cursorColumn() const override {
        for (const auto& [sample, columns] : widths) {
            if (row == sample) {
                return 1 + columns;
            }
        }
        return 1;
    }

private:
    std::vector<std::pair<std::string, int>> widths;
    std::string row;  // written since the last carriage return
};

// A grapheme whose width terminals disagree on is measured once, when the
// line first shows one: the terminal is asked where the cursor went after a
// sample, and the line drawn by what it answered from then on, or by the
// usual rule with no answer. Three Lefts from the end of "cd <grapheme>cd"
// go back over as many columns as the terminal gives the grapheme.
TEST(TerminalLayer, AGraphemeTerminalsDisagreeOnIsDrawnAsTheTerminalMeasured) {
    const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467";
    const std::string heart = "\u2764\uFE0F";
    const std::string regional = "\U0001F1E6";
    const std::string rainbow = "\U0001F3F3\uFE0F\u200D\U0001F308";  // U+200D after a narrow one
    const struct {
        const char* name;
        std::string grapheme;
        std::vector<std::pair<std::string, int>> rule;  // empty: no answer
        int columns;                                    // as the line is drawn
    } rows[] = {
        {"joined emoji, no answer", family, {}, 6},
        {"joined emoji, each its own (xterm)", family, {{family, 6}}, 6},
        {"joined emoji, one glyph (tmux)", family, {{family, 2}}, 2},
        {"joined to a narrow character, each its own (xterm)",
         rainbow,
         {{family, 6}, {heart, 1}},
         3},
        {"joined to a narrow character, one glyph (tmux)", rainbow, {{family, 2}, {heart, 1}}, 1},
        {"U+FE0F, no answer", heart, {}, 1},
        {"U+FE0F, narrow", heart, {{heart, 1}}, 1},
        {"U+FE0F, wide", heart, {{heart, 2}}, 2},
        {"a lone regional indicator, no answer", regional, {}, 1},
        {"a lone regional indicator, wide", regional, {{regional, 2}}, 2},
        {"a lone regional indicator, an answer no rule gives", regional, {{regional, 5}}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = "cd " + row.grapheme + "cd";
        const std::string input = line + "\x1b[D\x1b[D\x1b[DX\r" + line + "\r";
        std::vector<long long> times(input.size(), 0);
        std::fill(times.begin() + static_cast<std::ptrdiff_t>(line.size()), times.end(), 100);
        SampleWidths terminal(row.rule);
        const int never[] = {-1};
        const Edited run = edit(
            {.input = input,
             .typedAt = times,
             .display = &terminal,
             .lateness = row.rule.empty() ? std::span<const int>(never) : std::span<const int>()});
        EXPECT_EQ(run.lines,
                  (std::vector<std::string>{"cd X" + row.grapheme + "cd\n", line + "\n"}));
        const std::string& written = memory_terminal::trace().written;
        const std::string back = "\x1b[" + std::to_string(2 + row.columns) + "DX";
        EXPECT_NE(written.find(back), std::string::npos) << rowsOf(Screen(1, 1));
        // Each kind measured once: the second line with the grapheme asks
        // nothing more.
        std::size_t asked = 0;
        for (std::size_t at = written.find("\x1b[6n"); at != std::string::npos;
             at = written.find("\x1b[6n", at + 1)) {
            ++asked;
        }
        EXPECT_EQ(asked, std::max<std::size_t>(row.rule.size(), 1));
    }
}

TEST(TerminalLayer, TheDescriptorsGivenAreTheOnesUsed) {
    const Edited run = edit({.input = "add 5\r", .in = 7, .out = 9});
    EXPECT_EQ(run.lines, std::vector<std::string>{"add 5\n"});
    for (const auto& call : memory_terminal::trace().calls) {
        switch (call.kind) {
        case Kind::GetModes:
        case Kind::SetModes:
        case Kind::WaitToRead:
        case Kind::Read: EXPECT_EQ(call.argument, 7); break;
        case Kind::WindowSize:
        case Kind::Write: EXPECT_EQ(call.argument, 9); break;
        default: break;
        }
    }
}

void callersHandler() {
    std::abort();
}

TEST(TerminalLayer, RunProgramPutsBackTheCallersOutOfMemoryHandler) {
    memory::Script console;
    console.input = "add 5\nquit\n";
    memory::start(console);
    memory_terminal::start({});
    std::set_new_handler(callersHandler);
    EXPECT_EQ(runProgram({}), 0);
    EXPECT_EQ(std::get_new_handler(), callersHandler);
    std::set_new_handler(nullptr);
}

}  // namespace
