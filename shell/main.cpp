// The intset console: hands the prompt loop the real standard input and
// output, and turns how it ended into the exit status.
#include <cstring>
#include <new>
#include <string>

#include "shell/console.h"
#include "shell/prompt_loop.h"

namespace {

// Reports a failed read or write of the console; returns the failure status.
int fail(Console& console, const char* what, int error) {
    console.report(std::string("intset: ") + what + " error: " + std::strerror(error) + '\n');
    return 1;
}

}  // namespace

int main() {
    Console console;
    LoopEnd end = LoopEnd::Finished;
    try {
        end = runPromptLoop(console.in(), console.out());
    } catch (const std::bad_alloc&) {
        // The set is gone with the loop's stack, so there is room again to
        // write out what was answered before it ran out.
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
