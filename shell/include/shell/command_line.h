// The command line: `--help` and `--version`, `-` for standard input, `--`
// to end the options, and a clear word for anything else. Commands
// themselves come from standard input only.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    bool run = true;  // nothing asked but standard input: run the console
    int status = 0;   // otherwise the exit status, after writing the texts below
    std::string out;  // for standard output
    std::string err;  // for standard error, in one piece
};

// Reads the arguments that follow the program's name.
CommandLine readCommandLine(const std::vector<std::string>& arguments);
