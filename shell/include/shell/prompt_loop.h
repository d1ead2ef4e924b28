// The console's prompt loop: reads commands from one stream, applies them to
// one integer set and writes the replies to another.
#pragma once

#include <istream>
#include <ostream>

#include "storage/int_set.h"

enum class LoopEnd {
    Finished,      // "quit" was read, or the input ended
    OutputFailed,  // a write or flush to the output failed; nothing more was read
};

// Prompts, reads and answers on `table` until "quit" or the end of the
// input, then flushes the output. Every prompt and every reply line is
// written in one piece; when the output sends it on is the output's own
// rule. A command the input withdraws as it is typed is dropped.
LoopEnd runPromptLoop(IntSet& table, std::istream& in, std::ostream& out);

// The same on a set of its own, which lives as long as the loop.
LoopEnd runPromptLoop(std::istream& in, std::ostream& out);
