// The intset console: hands the prompt loop the real standard input and
// output, with line editing where a person types, and turns how it ended
// into the exit status.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/console.h"
#include "shell/line_editor.h"
#include "shell/prompt_loop.h"
#include "storage/int_set.h"

namespace {

// Reports a failed read or write of the console; returns the failure status.
int fail(Console& console, const char* what, int error) {
    console.report(std::string("intset: ") + what + " error: " + std::strerror(error) + '\n');
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line =
        readCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!line.run) {
        // Nothing is read: the texts go out, and the status is the command line's.
        Console console;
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
    const std::unique_ptr<LineEditor> editor = LineEditor::open(table);
    Console console(editor.get());
    LoopEnd end = LoopEnd::Finished;
    try {
        end = runPromptLoop(table, console.in(), console.out());
    } catch (const std::bad_alloc&) {
        // Reporting needs no memory: the output buffer is already there.
        console.report("intset: out of memory\n");
        return 1;
    }
    if (end == LoopEnd::OutputFailed) {
        return fail(console, "write", console.writeError());
    }
    if (console.readError() != 0) {
        return fail(console, "read", console.readError());
    }
    return 0;
}
