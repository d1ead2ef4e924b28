// The intset console: hands the prompt loop the real standard input and
// output, and turns how it ended into the exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "shell/prompt_loop.h"

namespace {

// Reports a failed read or write of the console on standard error; returns the
// failure status.
int fail(const char* what, int error) {
    std::cerr << "intset: " << what << " error: " << std::strerror(error) << '\n';
    return 1;
}

}  // namespace

int main() {
    // The loop hands over every prompt and reply line whole and flushes it at
    // once, so without stdio's buffer each goes out in one write, however long.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The standard streams stay synchronised with C's stdio, whose error flags
    // tell a failed read from the end of the input.
    const LoopEnd end = runPromptLoop(std::cin, std::cout);
    const int error = errno;
    if (end == LoopEnd::OutputFailed) {
        return fail("write", error);
    }
    // A closed standard input is no input at all, like an empty one.
    if (std::ferror(stdin) != 0 && error != EBADF) {
        return fail("read", error);
    }
    return 0;
}
