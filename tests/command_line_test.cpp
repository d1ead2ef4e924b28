#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, RunsTheConsoleWithoutArguments) {
    const CommandLine line = readCommandLine({});
    EXPECT_TRUE(line.run);
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err, "");
}

TEST(CommandLine, AnswersHelpAndVersion) {
    for (const char* help : {"--help", "-h"}) {
        const CommandLine line = readCommandLine({help});
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(line.out.rfind("Usage: intset [--help | --version]\n", 0), 0u);
        for (const char* command : {"add N", "delete N", "search N", "show", "quit"}) {
            EXPECT_NE(line.out.find(command), std::string::npos) << command;
        }
        EXPECT_NE(line.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(line.err, "");
    }
    for (const char* version : {"--version", "-V"}) {
        const CommandLine line = readCommandLine({version});
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(line.out, "intset " INTSET_VERSION "\n");
    }
    EXPECT_EQ(readCommandLine({"-V", "--help"}).out, "intset " INTSET_VERSION "\n");
}

TEST(CommandLine, RefusesAnythingElseWithStatusTwo) {
    struct Row {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string tryHelp = "Try 'intset --help'.\n";
    const std::string fromInput =
        "': commands are read from standard input; to run a file of them, use 'intset < ";
    const std::vector<Row> rows = {
        {{"-x"}, "intset: unknown option '-x'\n" + tryHelp},
        {{"--verbose"}, "intset: unknown option '--verbose'\n" + tryHelp},
        {{"cmds.txt"},
         "intset: unexpected argument 'cmds.txt" + fromInput + "cmds.txt'\n" + tryHelp},
        {{"-"}, "intset: unexpected argument '-" + fromInput + "-'\n" + tryHelp},
        {{""}, "intset: unexpected argument '" + fromInput + "FILE'\n" + tryHelp},
        {{"--help", "x"}, "intset: unexpected argument 'x" + fromInput + "x'\n" + tryHelp},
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
