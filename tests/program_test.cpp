// The whole program in-process, over descriptors in memory that fail as each
// case says: when output goes out, what a failed read or write leaves, where
// a file input is left, the command line, and lines read as from an editor.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "shell/program.h"
#include "system/memory_descriptors.h"

namespace {

using memory::Call;
using memory::Event;
using memory::Fault;

// Result of one run: the exit status and the recorded calls and output. The trace is held by
// value, so it belongs to that run even after the next one starts.
struct Outcome {
    int status;
    memory::Trace trace;
};

// Runs the program over `script` with `arguments`.
Outcome run(const memory::Script& script, std::vector<const char*> arguments = {},
            const ProgramSetup& setup = {}) {
    // The order matters: the descriptors are set up first, and the trace is taken only once the
    // program has returned. The recording is reached through free functions, so runs share it and
    // must not overlap.
    memory::start(script);
    const int status = runProgram(arguments, setup);
    return {status, memory::trace()};
}

// The calls on standard input and output after the first that failed for good.
std::size_t callsAfterFailure(const memory::Trace& trace) {
    bool failed = false;
    std::size_t after = 0;
    for (const Event& call : trace.calls) {
        // Standard error is skipped because the error message is written after the failure and is
        // expected.
        if (call.fd == 2) {
            continue;
        }
        // Counted before `failed` is updated, so the failing call itself is not included. A good
        // read, a read with EIO and a write to descriptor 2 give 0; one more write to descriptor 1
        // would give 1.
        after += failed ? 1 : 0;
        // Interrupted and would-block calls are retried.
        failed = failed || (call.result < 0 && call.error != EINTR && call.error != EAGAIN);
    }
    return after;
}

std::size_t readCalls(const memory::Trace& trace) {
    std::size_t count = 0;
    for (const Event& call : trace.calls) {
        // Waits are recorded as kinds of their own, so waiting for input does not count as reading
        // it.
        count += call.kind == Event::Kind::Read ? 1 : 0;
    }
    return count;
}

// The exact line expected on standard error. The text comes from strerror, so the expectation
// follows the platform's wording for that errno.
std::string error(const char* what, int number) {
    return std::string("intset: ") + what + " error: " + std::strerror(number) + "\n";
}

// Eight commands up to and including quit, then a show that must get neither a prompt nor an
// answer.
const std::string script = "add 1\nadd 2\nadd 1\nsearch 2\ndelete 7\nadd x\nshow\nquit\nshow\n";
// One prompt for each of the eight commands. The last prompt is the one quit answers, so nothing
// follows it.
const std::string answers =
    "set> set> set> WARNING: duplicate input: 1\nset> true\nset> WARNING: target value not "
    "found: 7\nset> Error! Please enter only a number after 'add'.\nset> ()-(1)-()-()-(2)-()-()\n"
    "set> ";

TEST(Program, InterruptedWouldBlockAndShortCallsChangeNothing) {
    // A pipe fed three bytes at a time, written through a small buffer, so
    // that there are many reads and writes; each of them in turn goes wrong.
    const std::vector<std::size_t> pieces = {3};
    ProgramSetup small;
    small.outBuffer = 16;
    // The run without faults gives both the reference output and the number of calls that can be
    // made to fail.
    const Outcome clean = run({script, pieces, false, {}, {}}, {}, small);
    ASSERT_EQ(clean.trace.out, answers);
    const std::size_t reads = readCalls(clean.trace);
    // Holds because nothing blocks or fails in this run, so the calls that are not reads are
    // writes.
    const std::size_t writes = clean.trace.calls.size() - reads;
    // Guards the loops below: with few or no calls they would pass while testing next to nothing.
    ASSERT_GT(reads, 10u);
    ASSERT_GT(writes, 10u);
    for (const Fault fault : {Fault::Interrupted, Fault::WouldBlock, Fault::Short}) {
        for (const bool reading : {true, false}) {
            for (std::size_t k = 0; k < (reading ? reads : writes); ++k) {
                SCOPED_TRACE(testing::Message() << (reading ? "read " : "write ") << k << ", fault "
                                                << static_cast<int>(fault));
                // Default entries let the first k calls go normally, and the last entry carries
                // the fault. For k = 2 the calls are normal, normal, faulty.
                std::vector<Call> schedule(k + 1);
                schedule[k] = {fault, 0};
                // The fourth member of the script schedules reads and the fifth schedules writes,
                // so one fault hits one direction only.
                const Outcome got = reading ? run({script, pieces, false, schedule, {}}, {}, small)
                                            : run({script, pieces, false, {}, schedule}, {}, small);
                EXPECT_EQ(got.status, 0);
                EXPECT_EQ(got.trace.out, answers);
                EXPECT_EQ(got.trace.err, "");
                // A descriptor that would block is waited on for what it is for.
                for (const Event& call : got.trace.calls) {
                    if (call.kind == Event::Kind::WaitToRead) {
                        EXPECT_EQ(call.fd, 0);
                    }
                    if (call.kind == Event::Kind::WaitToWrite) {
                        EXPECT_EQ(call.fd, 1);
                    }
                }
            }
        }
    }
}

TEST(Program, EverythingWrittenGoesOutBeforeARead) {
    // More than 4 KiB of replies from one piece, and the input left open:
    // all of them are out before the program waits for the next piece.
    std::string first;
    for (int i = 0; i < 70; ++i) {
        first += "add " + std::to_string(1000000 + i) + "\n";
    }
    for (int i = 0; i < 10; ++i) {
        first += "show\n";
    }
    const std::string input = first + "search 1000000\n";
    // The second piece is the 15 characters of "search 1000000\n", so the search arrives only at
    // the second read.
    const std::vector<std::size_t> pieces = {first.size(), 15};
    const Outcome got = run({input, pieces, false, {}, {}});
    ASSERT_EQ(got.status, 0);
    const std::string tail = "true\nset> ";
    // Shows that the replies exceed 4 KiB, and also keeps the unsigned subtraction below from
    // wrapping.
    ASSERT_GT(got.trace.out.size(), 4096 + tail.size());
    ASSERT_TRUE(got.trace.out.ends_with(tail));
    // Output size before the search was answered: everything except its reply and the prompt after
    // it.
    const std::size_t before = got.trace.out.size() - tail.size();
    std::vector<std::size_t> writtenAtRead;
    for (const Event& call : got.trace.calls) {
        if (call.kind == Event::Kind::Read) {
            writtenAtRead.push_back(call.written);
        }
    }
    // Three reads: the first after the 5 characters of the opening prompt, the second after all
    // replies to the first piece, and the third, which finds the end of input, after the search
    // reply.
    EXPECT_EQ(writtenAtRead, (std::vector<std::size_t>{5, before, got.trace.out.size()}));
}

TEST(Program, AFailedReadEndsTheInputAndWhatItCutShortIsNotUsed) {
    struct Row {
        const char* name;
        std::string input;
        std::vector<std::size_t> pieces;
        // One entry for each read in order; an empty entry is a normal read.
        std::vector<Call> reads;
        int status;
        std::string out;
        std::string err;
    };
    const Call eio{Fault::Failed, EIO};
    // The same errno has two outcomes: status 0 and no message if no read has succeeded yet, a
    // read error with status 1 once one has.
    const Call ebadf{Fault::Failed, EBADF};
    // The piece sizes place the cut. In "add 1\nsearch 12\n", 14 characters end after "search 1",
    // so answering would search for 1 instead of 12; in "add 1\nshow\n", 9 end after "sho".
    const std::vector<Row> rows = {
        {"a whole command in the block before the failure is answered",
         "add 5\nsearch 5\n",
         {},
         {{}, eio},
         1,
         "set> set> true\nset> ",
         error("read", EIO)},
        {"a number cut short is not used",
         "add 1\nsearch 12\n",
         {14},
         {{}, eio},
         1,
         "set> set> ",
         error("read", EIO)},
        {"a word cut short is not used",
         "add 1\nshow\n",
         {9},
         {{}, eio},
         1,
         "set> set> ",
         error("read", EIO)},
        {"a bad descriptor at the first read is a closed input",
         "show\n",
         {},
         {ebadf},
         0,
         "set> ",
         ""},
        {"a bad descriptor after a read is a read error",
         "add 5\nshow\n",
         {6},
         {{}, ebadf},
         1,
         "set> set> ",
         error("read", EBADF)},
        {"after an interrupted first read too",
         "add 5\nshow\n",
         {6},
         {{Fault::Interrupted, 0}, {}, ebadf},
         1,
         "set> set> ",
         error("read", EBADF)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome got = run({row.input, row.pieces, false, row.reads, {}});
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(got.trace.out, row.out);
        EXPECT_EQ(got.trace.err, row.err);
        // After the failure there is no retry and no further output, so the prompt seen in `out`
        // was written before the failing read.
        EXPECT_EQ(callsAfterFailure(got.trace), 0u);
    }
}

TEST(Program, AFailedWriteStopsTheRunAfterAPrefixOfItsOutput) {
    struct Row {
        const char* name;
        std::size_t outBuffer;
        std::vector<Call> writes;
        std::string out;  // what reached standard output
        int err;
    };
    // With a buffer of 8, the first write is the 5-character prompt and the second a full 8, so a
    // failure at the third leaves 13. If the second is short and takes 4 of its 8, 9 are left.
    const std::vector<Row> rows = {
        {"the first prompt", 1 << 16, {{Fault::Failed, ENOSPC}}, "", ENOSPC},
        {"a later write", 8, {{}, {}, {Fault::Failed, EPIPE}}, answers.substr(0, 13), EPIPE},
        {"after a short one",
         8,
         {{}, {Fault::Short, 0}, {Fault::Failed, EIO}},
         answers.substr(0, 9),
         EIO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramSetup setup;
        setup.outBuffer = row.outBuffer;
        const Outcome got = run({script, {}, true, {}, row.writes}, {}, setup);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.trace.out, row.out);
        // The message still reaches standard error although standard output has failed.
        EXPECT_EQ(got.trace.err, error("write", row.err));
        EXPECT_EQ(callsAfterFailure(got.trace), 0u);
    }
}

TEST(Program, AFileInputIsLeftJustAfterTheLastCharacterUsed) {
    struct Row {
        const char* name;
        std::string input;
        std::vector<std::size_t> pieces;
        std::vector<Call> reads;
        std::vector<Call> writes;
        // Position in the input file when the program has ended, which may be less than what was
        // read.
        std::size_t offset;
    };
    // "add 1\n" is 6 characters and "quit" 4, giving 10 of 13 even when the whole input came in
    // one read. The piece size must not change that.
    const std::vector<Row> rows = {
        {"after quit: the line end that ended it is left", "add 1\nquit\nX\n", {}, {}, {}, 10},
        {"after quit read in pieces", "add 1\nquit\nX\n", {2}, {}, {}, 10},
        {"at the end of the input", "add 1\n", {}, {}, {}, 6},
        {"after a failed read: all that was read was used",
         "add 1\nshow\n",
         {4},
         {{}, {Fault::Failed, EIO}},
         {},
         4},
        {"after a failed write before the first read", "show\n", {}, {}, {{Fault::Failed, EIO}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome got = run({row.input, row.pieces, true, row.reads, row.writes});
        EXPECT_EQ(got.trace.offset, row.offset);
    }
}

TEST(Program, TheCommandLineIsReadBeforeAnyInput) {
    struct Row {
        // Options only, without a program name in front. Each row needs at least one, since the
        // first is used as the trace label.
        std::vector<const char*> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const std::string version = std::string("intset ") + INTSET_VERSION + "\n";
    const std::vector<Row> rows = {
        {{"--version"}, 0, version, ""},
        {{"-V"}, 0, version, ""},
        {{"--version=1"}, 2, "", "intset: unknown option '--version=1'\nTry 'intset --help'.\n"},
        {{"--help=1"}, 2, "", "intset: unknown option '--help=1'\nTry 'intset --help'.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[0]);
        // Input is available, so a program that read before looking at its options would be caught
        // by the read count and the offset.
        const Outcome got = run({"show\n", {}, true, {}, {}}, row.arguments);
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(got.trace.out, row.out);
        EXPECT_EQ(got.trace.err, row.err);
        EXPECT_EQ(readCalls(got.trace), 0u);
        EXPECT_EQ(got.trace.offset, 0u);
    }
}

TEST(OutputBuffer, ALineBufferedOutputSendsEveryCompleteLineAtOnce) {
    struct Row {
        std::string written;
        std::string out;
    };
    const std::vector<Row> rows = {
        {"true\nset> ", "true\n"},
        {"true\nfalse\n", "true\nfalse\n"},  // two lines in one piece
        {"true\nfalse\nset> ", "true\nfalse\n"},
        {"set> ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.written));
        memory::start({});
        // Larger than any row's text, the longest being 16 characters, so output appears because
        // of a line end and not because the buffer is full.
        std::array<char, 64> space;
        OutputBuffer output(1, true, space);
        output.sputn(row.written.data(), static_cast<std::streamsize>(row.written.size()));
        // Checked while `output` still exists, so nothing sent at its destruction can hide a line
        // that was held back or add an unfinished one.
        EXPECT_EQ(memory::trace().out, row.out);
    }
}

// Lines read as from an editor: each is typed and Enter, Ctrl-C, Ctrl-D, or
// a terminal that cannot be read.
struct Typed {
    LineRead read;
    // Includes the line end; empty when the read gave no line.
    std::string line;
};

TEST(Program, LinesFromAnEditor) {
    struct Row {
        const char* name;
        std::vector<Typed> typed;
        int status;
        std::string screen;  // standard output with the prompts the editor showed
        std::string err;
    };
    const std::vector<Row> rows = {
        {"the editor's read fails",
         {{LineRead::Line, "add 5\n"}, {LineRead::Line, "search 5\n"}, {LineRead::Failed, ""}},
         1,
         "set> set> true\nset> ",
         error("read", EIO)},
        {"it fails while a number is awaited: the command is dropped",
         {{LineRead::Line, "add 5\n"}, {LineRead::Line, "search\n"}, {LineRead::Failed, ""}},
         1,
         "set> set> ",
         error("read", EIO)},
        {"Ctrl-C takes back the command",
         {{LineRead::Line, "search\n"}, {LineRead::Withdrawn, ""}, {LineRead::Line, "show\n"}},
         0,
         "set> set> ()-()-()-()-()-()-()\nset> ",
         ""},
        {"Ctrl-D while a number is awaited",
         {{LineRead::Line, "add\n"}, {LineRead::End, ""}},
         0,
         "set> Error! Please enter only a number after 'add'.\nset> \n",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string screen;
        std::size_t shown = 0;  // how much of standard output is on the screen
        std::size_t next = 0;
        ProgramSetup setup;
        // Stands in for the editor. Prompts come here instead of going to standard output, so the
        // screen is rebuilt by adding new output first and then the prompt. While a number is
        // awaited the prompt adds nothing: "search" followed by a failed read shows just two
        // prompts.
        setup.lines = [&](std::string_view prompt, std::string_view& line) {
            screen += memory::trace().out.substr(shown);
            shown = memory::trace().out.size();
            screen += prompt;
            // Once the typed lines run out, the input ends, so a row need not list its own end.
            if (next == row.typed.size()) {
                return LineRead::End;
            }
            const Typed& typed = row.typed[next++];
            // The view points into `rows`, which outlives the run.
            line = typed.line;
            // Set last, so nothing in between can change it. It matters when the result is Failed,
            // where the program reports errno as the read error.
            errno = EIO;
            return typed.read;
        };
        const Outcome got = run({"show\n", {}, false, {}, {}}, {}, setup);
        // Adds what was written after the last prompt was shown.
        screen += got.trace.out.substr(shown);
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(screen, row.screen);
        EXPECT_EQ(got.trace.err, row.err);
        EXPECT_EQ(readCalls(got.trace), 0u);  // standard input itself is never read
    }
}

}  // namespace
