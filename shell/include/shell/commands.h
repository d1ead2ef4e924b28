// The command language: every command word, whether it reads a number, and
// what it does to the set and answers. Adding or changing a command is one
// row of COMMANDS.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/input.h"
#include "storage/int_set.h"

struct Command {
    std::string_view word;  // matched exactly and case-sensitively
    bool takesNumber;       // reads a number first; when it cannot, the error line instead
    // Applies the command to the set and appends its reply line, without
    // the line end, to `reply`; appends nothing when there is none. Null for
    // the command that ends the loop.
    void (*run)(IntSet& table, std::int32_t number, std::string& reply);
};

inline constexpr Command COMMANDS[] = {
    {"add", true,
     [](IntSet& table, std::int32_t number, std::string& reply) {
         if (!table.add(number)) {
             reply.append("WARNING: duplicate input: ").append(std::to_string(number));
         }
     }},
    {"delete", true,
     [](IntSet& table, std::int32_t number, std::string& reply) {
         if (!table.remove(number)) {
             reply.append("WARNING: target value not found: ").append(std::to_string(number));
         }
     }},
    {"search", true,
     [](IntSet& table, std::int32_t number, std::string& reply) {
         reply.append(table.search(number) ? "true" : "false");
     }},
    {"show", false,
     [](IntSet& table, std::int32_t /*number*/, std::string& reply) {
         reply.append(table.toString());
     }},
    {"quit", false, nullptr},
};

// The length of the longest command word.
constexpr std::size_t longestCommandWord() {
    std::size_t longest = 0;
    for (const Command& command : COMMANDS) {
        longest = std::max(longest, command.word.size());
    }
    return longest;
}

// The reader keeps WORD_KEPT characters of a word: more than the longest
// command word, so that no longer word is taken for one.
static_assert(longestCommandWord() < WORD_KEPT);

// The command of that word, or null for any other word.
inline const Command* findCommand(std::string_view word) {
    for (const Command& command : COMMANDS) {
        if (command.word == word) {
            return &command;
        }
    }
    return nullptr;
}
