// The whole program, as main runs it: the command line, the console over the
// descriptors it is given, the line editor where a person types at a
// terminal, the prompt loop, the error lines and the exit status. Tests and
// fuzz targets run it many times in one process, one run at a time.
#pragma once

#include <cstddef>
#include <span>

#include "shell/console.h"
#include "shell/line_editor.h"

// Where a run reads and writes, and what tests and fuzzing change of it.
struct ProgramSetup {
    int in = 0;
    int out = 1;
    int err = 2;
    // When set, lines are read through it, as from a line editor, in place
    // of opening the editor at a terminal.
    ReadLine lines;
    // The sizes of the input's and the output's buffers, at most Console::SPACE.
    std::size_t inBuffer = Console::SPACE;
    std::size_t outBuffer = Console::SPACE;
};

// Runs the program on the arguments that follow its name; returns the exit
// status. Out of memory, it reports and ends the process (status 1).
int runProgram(std::span<const char* const> arguments, const ProgramSetup& setup = {});
