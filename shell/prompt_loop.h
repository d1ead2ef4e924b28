// The console's prompt loop: reads commands from one stream, applies them to
// one integer set and writes the replies to another.
#pragma once

#include <istream>
#include <ostream>

enum class LoopEnd {
    Finished,      // "quit" was read, or the input ended
    OutputFailed,  // a write or flush to the output failed; nothing more was read
};

// Prompts, reads and answers until "quit" or the end of the input. Every reply
// line and every prompt is flushed as soon as it is written.
LoopEnd runPromptLoop(std::istream& in, std::ostream& out);
