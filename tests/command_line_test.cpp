#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// INTSET_VERSION must be a macro for a string literal: only then does the compiler join the three
// pieces into one text.
const std::string VERSION = "intset " INTSET_VERSION "\n";
const std::string USAGE_LINE = "Usage: intset [--help | --version]\n";

bool holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST(CommandLine, RunsTheConsoleWhenOnlyStandardInputIsNamed) {
    // A lone "-" names standard input and "--" ends the options, so neither changes the default,
    // in either order. A second "-" is refused, as a later test shows.
    const std::vector<std::vector<std::string>> rows = {
        {}, {"-"}, {"--"}, {"--", "-"}, {"-", "--"},
    };
    for (const std::vector<std::string>& arguments : rows) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const CommandLine line = readCommandLine(arguments);
        EXPECT_TRUE(line.run);
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(line.out, "");
        EXPECT_EQ(line.err, "");
    }
}

// The first help or version option answers, whatever follows it and
// whatever operands stand before it.
TEST(CommandLine, TheFirstOfHelpAndVersionAnswers) {
    struct Row {
        std::vector<std::string> arguments;
        bool help;
    };
    // An operand is not refused until the options have been looked through: "cmds.txt" alone gives
    // status 2, yet with "--help" after it the help is shown. An unknown option after the
    // answering one, as in "--help -x", goes unreported.
    const std::vector<Row> rows = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version"}, false},
        {{"-V"}, false},
        {{"-V", "--help"}, false},
        {{"--help", "--version"}, true},
        {{"--version", "extra"}, false},
        {{"--help", "-x"}, true},
        {{"-h", "--"}, true},
        {{"cmds.txt", "--help"}, true},
        {{"-", "-", "-V"}, false},
        {{"-", "--help"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const CommandLine line = readCommandLine(row.arguments);
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.status, 0);
        if (row.help) {
            // rfind with position 0 tries a match at the start alone: 0 means the help begins with
            // the usage line, npos that it does not.
            EXPECT_EQ(line.out.rfind(USAGE_LINE, 0), 0u);
        } else {
            EXPECT_EQ(line.out, VERSION);
        }
        EXPECT_EQ(line.err, "");
    }
}

TEST(CommandLine, TheHelpDescribesTheCommandsAndWhatThisSystemOffers) {
    const std::string help = readCommandLine({"--help"}).out;
    for (const char* part : {"add N", "delete N", "search N", "show", "quit", "intset < FILE",
                             "--help", "--version", "'-'", "'--'", "Exit status"}) {
        EXPECT_TRUE(holds(help, part)) << part;
    }
#ifdef _WIN32
    // The console edits lines as a terminal does; Ctrl-Z ends the input
    // there and Ctrl-Break the program; there is no manual page.
    for (const char* part : {"Ctrl-D", "Ctrl-Z", "Tab", "Ctrl-C", "Ctrl-R", "Ctrl-Break",
                             "%LOCALAPPDATA%\\intset\\history", "INTSET_HISTORY"}) {
        EXPECT_TRUE(holds(help, part)) << part;
    }
    EXPECT_FALSE(holds(help, "intset(1)"));
#else
    for (const char* part : {"Ctrl-D", "Tab", "Ctrl-C", "intset(1)", "$XDG_STATE_HOME/intset/history",
                             "~/.local/state/intset/history", "INTSET_HISTORY"}) {
        EXPECT_TRUE(holds(help, part)) << part;
    }
    EXPECT_FALSE(holds(help, "Ctrl-Z"));
#endif
    std::istringstream lines(help);
    for (std::string text; std::getline(lines, text);) {
        EXPECT_LE(text.size(), 79u) << text;
    }
}

TEST(CommandLine, RefusesAnythingElseWithStatusTwo) {
    struct Row {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string tryHelp = "Try 'intset --help'.\n";
    // The middle of a message: it closes the quote that the row opened around the argument and
    // leaves a new one open after "<" for the row to end with the file name. An empty argument
    // gets the word FILE there, since it has no name to show.
    const std::string fromInput =
        "': commands are read from standard input; to run a file of them, use 'intset < ";
    // The first unknown option is reported ahead of any operand before it: "cmds.txt -x -V"
    // complains of "-x", neither of the file nor by answering "-V".
    const std::vector<Row> rows = {
        {{"-x"}, "intset: unknown option '-x'\n" + tryHelp},
        {{"--verbose"}, "intset: unknown option '--verbose'\n" + tryHelp},
        // Options are whole words: no values, abbreviations or bundles.
        {{"--version=1"}, "intset: unknown option '--version=1'\n" + tryHelp},
        {{"--vers"}, "intset: unknown option '--vers'\n" + tryHelp},
        {{"-hV"}, "intset: unknown option '-hV'\n" + tryHelp},
        {{"---"}, "intset: unknown option '---'\n" + tryHelp},
        {{"-x", "--help"}, "intset: unknown option '-x'\n" + tryHelp},
        {{"cmds.txt", "-x", "-V"}, "intset: unknown option '-x'\n" + tryHelp},
        {{"cmds.txt"},
         "intset: unexpected argument 'cmds.txt" + fromInput + "cmds.txt'\n" + tryHelp},
        {{""}, "intset: unexpected argument '" + fromInput + "FILE'\n" + tryHelp},
        {{"-", "cmds.txt"},
         "intset: unexpected argument 'cmds.txt" + fromInput + "cmds.txt'\n" + tryHelp},
        // After "--" everything is an operand.
        {{"--", "--help"},
         "intset: unexpected argument '--help" + fromInput + "--help'\n" + tryHelp},
        {{"--", "-x"}, "intset: unexpected argument '-x" + fromInput + "-x'\n" + tryHelp},
        {{"--", "--"}, "intset: unexpected argument '--" + fromInput + "--'\n" + tryHelp},
        // Standard input is read once.
        {{"-", "-"}, "intset: extra operand '-': standard input is read once\n" + tryHelp},
        {{"-", "--", "-"}, "intset: extra operand '-': standard input is read once\n" + tryHelp},
        // Bytes that would steer a terminal are shown, not sent.
        {{"-\x1b[2J\n"}, "intset: unknown option '-\\x1b[2J\\x0a'\n" + tryHelp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const CommandLine line = readCommandLine(row.arguments);
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.status, 2);
        EXPECT_EQ(line.out, "");
        EXPECT_EQ(line.err, row.err);
    }
}

TEST(CommandLine, ShowsARefusedArgumentInAFormThatCannotDeceive) {
    struct Row {
        const char* kind;
        std::string argument;
        std::string shown;
    };
    // Each argument starts with "-" to take the unknown-option path. Bytes 0x20 to 0x7e stand as
    // they are, except the quote, which could end the quoted part early, and the backslash, which
    // is doubled so that a typed \x41 differs from an escaped byte. The explicit length 6 keeps
    // the final NUL in the string, and "b" is a separate literal because \xaeb would be read as
    // one hex escape.
    const std::vector<Row> rows = {
        {"printable ASCII", "-a~Z 0", "-a~Z 0"},
        {"control characters", std::string("-\x01\x1f\t\r\0", 6), "-\\x01\\x1f\\x09\\x0d\\x00"},
        {"DEL", "-\x7f", "-\\x7f"},
        {"a backslash, which escapes would otherwise pass for", "-\\x41\\", "-\\\\x41\\\\"},
        {"UTF-8", "-caf\xc3\xa9", "-caf\\xc3\\xa9"},
        {"right-to-left override, U+202E",
         "-a\xe2\x80\xae"
         "b",
         "-a\\xe2\\x80\\xaeb"},
        {"zero-width space, U+200B", "-\xe2\x80\x8b", "-\\xe2\\x80\\x8b"},
        {"invalid UTF-8", "-\xff\xc3(", "-\\xff\\xc3("},
        {"C1 control, U+009B", "-\xc2\x9b", "-\\xc2\\x9b"},
        {"the quote around it", "-it's", "-it\\x27s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(readCommandLine({row.argument}).err,
                  "intset: unknown option '" + row.shown + "'\nTry 'intset --help'.\n");
    }
}

}  // namespace
