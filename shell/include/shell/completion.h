// Completion of the word being typed at the prompt: command words where a
// command starts, the values in the set where `delete` or `search` awaits a
// number. A pure function of what the loop awaits, the text and the set, so
// that it is tested without a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "storage/int_set.h"

struct Completion {
    std::size_t typed = 0;           // how many characters of the word are already typed
    std::vector<std::string> words;  // the first matches, sorted: command words, or values by value
    std::size_t more = 0;            // how many further matches were left out
    bool complete = false;           // a single match: the word ends after it
};

struct Command;

// Completes the last word of `before`, the text before the cursor, on a line
// that starts where the loop awaits the number of `awaiting` (or, when null,
// a command word). The words before it are read as the loop reads them.
// Lists at most `limit` matches.
Completion complete(const Command* awaiting, std::string_view before, const IntSet& table,
                    std::size_t limit);
