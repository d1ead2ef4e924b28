#include "shell/command_line.h"

#include <algorithm>

#ifndef INTSET_VERSION
#define INTSET_VERSION "unknown"
#endif

namespace {

// The usage text. On Windows there is no manual page, and no stopping the
// program with Ctrl-Z, which ends the input there.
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
#ifdef _WIN32
    "  quit       end; so does the end of the input (at the console, Ctrl-D\n"
    "             or Ctrl-Z at an empty line)\n"
    "\n"
    "At the console, lines can be edited with emacs keys, Up and Down recall\n"
    "earlier lines, Ctrl-R searches them, Tab completes command words and\n"
    "stored values, and Ctrl-C takes back the command being typed; between\n"
    "lines, Ctrl-C and Ctrl-Break end the program.\n"
    "\n"
    "Lines typed at the console are kept for later runs in\n"
    "%LOCALAPPDATA%\\intset\\history; INTSET_HISTORY names another file, and\n"
    "set empty keeps none.\n"
#else
    "  quit       end; so does the end of the input (Ctrl-D at a terminal)\n"
    "\n"
    "At a terminal, lines can be edited, Up and Down recall earlier lines,\n"
    "Tab completes command words and stored values, and Ctrl-C takes back\n"
    "the command being typed. See intset(1).\n"
    "\n"
    "Lines typed at a terminal are kept for later runs in\n"
    "$XDG_STATE_HOME/intset/history, or ~/.local/state/intset/history when\n"
    "XDG_STATE_HOME is unset; INTSET_HISTORY names another file, and set\n"
    "empty keeps none.\n"
#endif
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "An argument '-' stands for standard input, as no argument does, and '--'\n"
    "ends the options.\n"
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

// Help or version: the text, and nothing read.
CommandLine answer(const char* text) {
    CommandLine result;
    result.run = false;
    result.out = text;
    return result;
}

CommandLine usageError(std::string line) {
    CommandLine result;
    result.run = false;
    result.status = 2;
    result.err = "intset: " + std::move(line) + "\nTry 'intset --help'.\n";
    return result;
}

bool isHelp(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

bool isVersion(const std::string& argument) {
    return argument == "--version" || argument == "-V";
}

// Whether the argument is an option rather than an operand: "-" alone names
// standard input.
bool isOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

// As GNU tools read their arguments: options wherever they stand before the
// first "--", the first of them deciding (help, version, or an unknown one
// refused), whatever follows; then the operands, of which only a single "-"
// is taken.
CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    for (auto argument = arguments.begin(); argument != end; ++argument) {
        if (isHelp(*argument)) {
            return answer(USAGE);
        }
        if (isVersion(*argument)) {
            return answer("intset " INTSET_VERSION "\n");
        }
        if (isOption(*argument)) {
            return usageError("unknown option '" + shown(*argument) + "'");
        }
    }
    bool input = false;  // standard input named once already
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (argument == end) {
            continue;
        }
        if (*argument != "-") {
            const std::string file = argument->empty() ? "FILE" : shown(*argument);
            return usageError("unexpected argument '" + shown(*argument)
                              + "': commands are read from standard input; to run a file of "
                                "them, use 'intset < "
                              + file + "'");
        }
        if (input) {
            return usageError("extra operand '-': standard input is read once");
        }
        input = true;
    }
    return CommandLine{};
}
