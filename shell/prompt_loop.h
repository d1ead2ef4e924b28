// The console's prompt loop: reads commands from one stream, applies them to
// one integer set and writes the replies to another.
#pragma once

#include <istream>
#include <ostream>

enum class LoopEnd {
    Finished,      // "quit" was read, or the input ended
    OutputFailed,  // a write or flush to the output failed; nothing more was read
};

// Prompts, reads and answers until "quit" or the end of the input, then
// flushes the output. Every prompt and every reply line is written in one
// piece; when the output sends it on is the output's own rule.
LoopEnd runPromptLoop(std::istream& in, std::ostream& out);
