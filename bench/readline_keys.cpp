// GNU readline's work per key against the length of the line, the same keys
// as editor_keys.cpp types into the program's editor, for callgrind: a line
// of LENGTH bytes at 80 by 24 columns, put in whole before the first drawing
// (readline's drawing of a key costs the line's length, so that typing it
// key by key would take minutes under callgrind), then KEYS more keys
// (typing at the end, deleting there, moving left and right), each drawn,
// then Enter.
// Readline reads the keys from memory and draws into /dev/null, as it would
// at an xterm (TERM=xterm) whose modes it found as a terminal has them; its
// input stream is a pipe that nothing is written to, so that it never finds
// more keys waiting there and draws after every key, as at a person's pace.
// bench/plot_keys.py builds it (Debian libreadline-dev) and runs it:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null readline_keys 16384 4000
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <readline/readline.h>

extern "C" int _rl_echoing_p;  // set by readline's own preparation of a terminal

namespace {

std::string line;
std::string keys;
std::size_t next = 0;

int key(FILE*) {
    return next < keys.size() ? static_cast<unsigned char>(keys[next++]) : EOF;
}

int start() { return rl_insert_text(line.c_str()); }

// What readline's preparation of a terminal leaves that matters here: that
// the terminal echoes, so that readline draws the line.
void prepare(int) { _rl_echoing_p = 1; }
void restore() {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: readline_keys LENGTH KEYS\n");
        return 2;
    }
    const long length = std::strtol(argv[1], nullptr, 10);
    const long count = std::strtol(argv[2], nullptr, 10);
    for (long i = 0; i < length; ++i) {
        line += static_cast<char>('0' + i % 10);
    }
    for (long i = 0; i < count; ++i) {
        static const char each[] = {'7', 0x7f, 0x02, 0x06};  // Backspace, Ctrl-B, Ctrl-F
        keys += each[i % 4];
    }
    keys += '\r';
    int never[2];
    if (pipe(never) != 0) {
        return 1;
    }
    rl_instream = fdopen(never[0], "r");
    rl_getc_function = key;
    rl_startup_hook = start;
    rl_prep_term_function = prepare;
    rl_deprep_term_function = restore;
    rl_outstream = std::fopen("/dev/null", "w");
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    rl_change_environment = 0;
    setenv("TERM", "xterm", 1);
    rl_initialize();
    rl_set_screen_size(24, 80);
    char* entered = readline("set> ");
    const std::size_t got = entered != nullptr ? std::string(entered).size() : 0;
    std::free(entered);
    std::printf("GNU readline %s: a line of %zu bytes after %ld keys\n", rl_library_version, got, count);
    return got == static_cast<std::size_t>(length) ? 0 : 1;
}
