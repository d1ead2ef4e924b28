// Completion of the word being typed at the prompt: command words where a
// command starts, the values in the set where `delete` or `search` awaits a
// number. A pure function of the text and the set, so that it is tested
// without a terminal.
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

// Completes the last word of `before`, the text before the cursor (a line
// awaiting a number may be given with the line that named its command before
// it). Lists at most `limit` matches.
Completion complete(std::string_view before, const IntSet& table, std::size_t limit);

// The longest text that every match begins with.
std::string commonPrefix(const std::vector<std::string>& words);
