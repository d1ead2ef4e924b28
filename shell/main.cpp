// The intset console: hands the prompt loop the real standard input and
// output, with line editing where a person types, and turns how it ended
// into the exit status.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/completion.h"
#include "shell/console.h"
#include "shell/line_editor.h"
#include "shell/prompt_loop.h"
#include "storage/int_set.h"

namespace {

// The console once there is one. It lives in static storage, so that neither
// its buffers nor anything else of it is allocated while the program runs.
Console* active = nullptr;

constexpr const char* OUT_OF_MEMORY = "intset: out of memory\n";

// Called wherever an allocation fails: the terminal is given back, what was
// written goes out, then the error line, and the program ends at once.
// Reporting needs no memory.
[[noreturn]] void outOfMemory() {
    LineEditor::restoreTerminal();
    if (active != nullptr) {
        active->report(OUT_OF_MEMORY);
    } else {
        reportError(OUT_OF_MEMORY);
    }
    std::_Exit(1);
}

// Reports a failed read or write of the console; returns the failure status.
int fail(Console& console, const char* what, int error) {
    console.report(std::string("intset: ") + what + " error: " + std::strerror(error) + '\n');
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(outOfMemory);
    const CommandLine line =
        readCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    static Console console;
    active = &console;
    if (!line.run) {
        // Nothing is read: the texts go out, and the status is the command line's.
        console.out() << line.out << std::flush;
        if (!console.out()) {
            return fail(console, "write", console.writeError());
        }
        if (!line.err.empty()) {
            console.report(line.err);
        }
        return line.status;
    }
    IntSet table;
    // Tab completes what the loop awaits when the line starts.
    const std::unique_ptr<LineEditor> editor =
        LineEditor::open([&table](std::string_view before, std::size_t limit) {
            return complete(console.in().awaiting(), before, table, limit);
        });
    if (editor != nullptr) {
        console.edit([&editor](std::string_view prompt, std::string_view& text) {
            return editor->readLine(prompt, text);
        });
    }
    if (runPromptLoop(table, console.in(), console.out()) == LoopEnd::OutputFailed) {
        return fail(console, "write", console.writeError());
    }
    if (console.readError() == ENOMEM) {
        outOfMemory();  // the editing library ran out
    }
    if (console.readError() != 0) {
        return fail(console, "read", console.readError());
    }
    return 0;
}
