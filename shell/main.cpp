// The intset console: the process's arguments and its standard input,
// output and error, handed to the program.
#include <span>

#include "shell/program.h"

int main(int argc, char** argv) {
    return runProgram(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
