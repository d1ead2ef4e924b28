#include "shell/command_line.h"

#ifndef INTSET_VERSION
#define INTSET_VERSION "unknown"
#endif

namespace {

constexpr const char* USAGE =
    "Usage: intset [--help | --version]\n"
    "An interactive console over a set of distinct signed 32-bit integers.\n"
    "Commands are read from standard input, one word at a time, after the\n"
    "prompt 'set> '; to run a file of commands, use 'intset < FILE'.\n"
    "\n"
    "Commands:\n"
    "  add N      add N to the set; a warning if it is already there\n"
    "  delete N   remove N from the set; a warning if it is not there\n"
    "  search N   answer true or false\n"
    "  show       print the set's seven buckets on one line\n"
    "  quit       end; so does the end of the input (Ctrl-D at a terminal)\n"
    "\n"
    "At a terminal, lines can be edited, Up and Down recall earlier lines,\n"
    "Tab completes command words and stored values, and Ctrl-C takes back\n"
    "the command being typed. See intset(1).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after quit or at the end of the input; 1 when standard\n"
    "input or output fails or memory runs out; 2 for a bad command line.\n";

// The argument as it can be shown without deceiving: printable ASCII as it
// is, a backslash doubled, and every other byte (controls, DEL, every byte of
// UTF-8, valid or not) as \xNN, so that no argument can steer the terminal,
// reorder the text or pass for another; the quote that encloses it as \x27,
// so that it reads back exactly.
std::string shown(const std::string& argument) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f && c != '\'') {
            text += c;
        } else {
            text += "\\x";
            text += HEX[byte >> 4];
            text += HEX[byte & 0xf];
        }
    }
    return text;
}

CommandLine usageError(std::string line) {
    CommandLine result;
    result.run = false;
    result.status = 2;
    result.err = "intset: " + std::move(line) + "\nTry 'intset --help'.\n";
    return result;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (const std::string& argument : arguments) {
        const bool help = argument == "--help" || argument == "-h";
        const bool version = argument == "--version" || argument == "-V";
        if (!help && !version) {
            if (argument.size() > 1 && argument[0] == '-') {
                return usageError("unknown option '" + shown(argument) + "'");
            }
            const std::string file = argument.empty() ? "FILE" : shown(argument);
            return usageError("unexpected argument '" + shown(argument)
                              + "': commands are read from standard input; to run a file of "
                                "them, use 'intset < "
                              + file + "'");
        }
        if (result.run) {
            result.run = false;
            result.out = help ? USAGE : "intset " INTSET_VERSION "\n";
        }
    }
    return result;
}
