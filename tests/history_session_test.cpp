// The history's file under the whole program at the terminal in memory: a
// line entered in one run comes back with Up in the next, and a file that
// cannot be read or written leaves every byte the program writes, and its
// exit status, as they are without one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "shell/program.h"
#include "system/memory_descriptors.h"
#include "system/memory_history.h"
#include "system/memory_terminal.h"

namespace {

const std::string HOME = "/home/u";
const std::string FILE_PATH = HOME + "/.local/state/intset/history";

struct Session {
    int status;
    std::string terminal;  // what the editor drew
    std::string out;       // what the console wrote
    std::string err;

    bool operator==(const Session&) const = default;
};

// Runs the program at the terminal in memory, typing `typed`.
Session session(const std::string& typed) {
    static memory::Script console;
    static memory_terminal::Script terminal;
    console = {};
    console.terminal = true;
    memory::start(console);
    setenv("TERM", "xterm", 1);
    terminal = {};
    terminal.input = typed;
    memory_terminal::start(terminal);
    const int status = runProgram({});
    return {status, memory_terminal::trace().written, memory::trace().out, memory::trace().err};
}

// A user with a home folder and nothing in it.
void home() {
    memory_history::reset();
    memory_history::addFolder("/home", 0755);
    memory_history::addFolder(HOME);
    memory_history::setVariable("HOME", HOME);
}

TEST(HistorySession, ALineEnteredComesBackWithUpInTheNextRun) {
    home();
    const Session first = session("add 5\rsearch 5\rquit\r");
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(memory_history::contents(FILE_PATH), "add 5\nsearch 5\nquit\n");
    const Session second = session("\x1b[A\x1b[A\x1b[A\rshow\rquit\r");
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.out.find("()-()-()-()-(5)-()-()\n"), std::string::npos) << second.out;
    // Ctrl-D ends a run as well as quit, and its lines are kept the same.
    session("search 7\r\x04");
    EXPECT_EQ(memory_history::contents(FILE_PATH),
              "add 5\nsearch 5\nquit\nadd 5\nshow\nquit\nsearch 7\n");
}

TEST(HistorySession, AFileThatCannotBeUsedChangesNoByteOfTheRun) {
    const std::string typed = "add 5\rsearch 5\r\x1b[A\x1b[A\rshow\radd x\r\x04";
    home();
    memory_history::setVariable("INTSET_HISTORY", "");
    const Session without = session(typed);
    ASSERT_EQ(without.status, 0);
    ASSERT_EQ(memory_history::calls(), 0U);
    struct Row {
        const char* name;
        void (*prepare)();
    };
    const Row rows[] = {
        {"a fresh file", [] {}},
        {"a folder in its place",
         [] {
             memory_history::addFolder(HOME + "/.local", 0700);
             memory_history::addFolder(HOME + "/.local/state", 0700);
             memory_history::addFolder(HOME + "/.local/state/intset", 0700);
             memory_history::addFolder(FILE_PATH, 0700);
         }},
        {"no permission", [] { memory_history::addFolder(HOME, 0500); }},
        {"no room", [] { memory_history::setRoom(0); }},
        {"room for a line and a half", [] { memory_history::setRoom(10); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        home();
        row.prepare();
        EXPECT_EQ(session(typed), without);
    }
    // Every call of the file failing in turn.
    home();
    session(typed);
    const std::size_t calls = memory_history::calls();
    ASSERT_GT(calls, 10U);
    for (std::size_t k = 0; k < calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k));
        home();
        memory_history::failCall(k, EIO);
        EXPECT_EQ(session(typed), without);
    }
}

}  // namespace
