// The console's prompt loop: reads commands from one input, applies them to
// one integer set and writes the replies to an output stream.
#pragma once

#include <ostream>

#include "shell/input.h"
#include "storage/int_set.h"

enum class LoopEnd {
    Finished,      // "quit" was read, or the input ended (or failed: the input says so)
    OutputFailed,  // a write or flush to the output failed; nothing more was read
};

// Prompts, reads and answers on `table` until "quit" or the end of the
// input, then flushes the output. Every prompt and every reply line is
// written in one piece; when the output sends it on is the output's own
// rule. The loop tells `in` what it awaits. A command that the input
// withdraws as it is typed is dropped, and so is one that a failed read cut
// short: nothing of it is run or answered.
LoopEnd runPromptLoop(IntSet& table, LoopInput& in, std::ostream& out);

// The same on a set of its own, which lives as long as the loop.
LoopEnd runPromptLoop(LoopInput& in, std::ostream& out);
