#include "shell/program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/completion.h"
#include "shell/marks.h"
#include "shell/prompt_loop.h"
#include "storage/int_set.h"
#include "system/descriptors.h"

namespace {

// The console of the run. It lives in static storage, so that neither its
// buffers nor anything else of it is allocated while the program runs.
std::optional<Console> console;
int errorFd = 2;  // where the out-of-memory line goes when there is no console

constexpr const char* OUT_OF_MEMORY = "intset: out of memory\n";

// Called wherever an allocation fails: the terminal is given back, a file
// on standard input is wound back to just after the last character used,
// what was written goes out, then the error line, and the program ends at
// once. None of it needs memory.
[[noreturn]] void outOfMemory() {
    LineEditor::restoreTerminal();
    if (console) {
        console->windBack();
        console->report(OUT_OF_MEMORY);
    } else {
        reportError(errorFd, OUT_OF_MEMORY);
    }
    std::_Exit(1);
}

// Reports a failed read or write of the console; returns the failure status.
int fail(const char* what, int error) {
    console->report(std::string("intset: ") + what + " error: " + std::strerror(error) + '\n');
    return 1;
}

// The run with its console: the command line's texts, or the prompt loop.
int run(std::span<const char* const> arguments, const ProgramSetup& setup) {
    const CommandLine line =
        readCommandLine(std::vector<std::string>(arguments.begin(), arguments.end()));
    if (!line.run) {
        // Nothing is read: the texts go out, and the status is the command line's.
        console->out() << line.out << std::flush;
        if (!console->out()) {
            return fail("write", console->writeError());
        }
        if (!line.err.empty()) {
            console->report(line.err);
        }
        return line.status;
    }
    IntSet table;
    LineMarks marker;
    std::unique_ptr<LineEditor> editor;
    if (setup.lines) {
        console->edit(setup.lines);
    } else if (console->outputIsTerminal()) {
        // Lines are edited when the input is a terminal too, which the editor
        // finds as it reads its modes. Tab completes, and the marks read,
        // from what the loop awaits when the line starts.
        editor = LineEditor::open(
            setup.in, setup.out,
            [&table](std::string_view before, std::size_t limit) {
                return complete(console->in().awaiting(), before, table, limit);
            },
            [&marker](std::string_view text, std::size_t unchanged,
                      std::vector<editor::Mark>& marks) {
                return marker.mark(console->in().awaiting(), text, unchanged, marks);
            });
        if (editor != nullptr) {
            console->edit([&editor](std::string_view prompt, std::string_view& text) {
                return editor->readLine(prompt, text);
            });
        }
    }
    if (runPromptLoop(table, console->in(), console->out()) == LoopEnd::OutputFailed) {
        return fail("write", console->writeError());
    }
    if (console->readError() == ENOMEM) {
        outOfMemory();  // a read that failed for want of memory ends as any want of it does
    }
    if (console->readError() != 0) {
        return fail("read", console->readError());
    }
    return 0;
}

}  // namespace

int runProgram(std::span<const char* const> arguments, const ProgramSetup& setup) {
    errorFd = setup.err;
    const std::new_handler caller = std::set_new_handler(outOfMemory);
    console.emplace(setup.in, setup.out, setup.err, setup.inBuffer, setup.outBuffer);
    const int status = run(arguments, setup);
    console.reset();  // what is left goes out, and the input is wound back
    // The caller's own handler, as it was.
    std::set_new_handler(caller);
    return status;
}
