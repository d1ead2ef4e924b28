#include "shell/completion.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "shell/commands.h"
#include "shell/input.h"

namespace {

// What the word at the end of `before` stands for, reading the words before
// it as the loop would: a number after a numeric command word, else a command.
enum class Slot { Command, Number, Value };

Slot slotOf(std::string_view before) {
    Slot slot = Slot::Command;
    std::size_t i = 0;
    while (true) {
        while (i < before.size() && isSpace(before[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < before.size() && !isSpace(before[i])) {
            ++i;
        }
        if (i == before.size()) {
            return slot;  // the word being typed, perhaps still empty
        }
        const Command* command =
            slot == Slot::Command ? findCommand(before.substr(start, i - start)) : nullptr;
        if (command == nullptr || !command->takesNumber) {
            slot = Slot::Command;
        } else {
            // Offering stored values only makes sense where one is looked for.
            slot = command->word == "add" ? Slot::Number : Slot::Value;
        }
    }
}

}  // namespace

Completion complete(std::string_view before, const IntSet& table, std::size_t limit) {
    std::size_t start = before.size();
    while (start > 0 && !isSpace(before[start - 1])) {
        --start;
    }
    const std::string_view word = before.substr(start);
    Completion result;
    result.typed = word.size();
    std::vector<std::string>& words = result.words;
    switch (slotOf(before)) {
    case Slot::Command:
        for (const Command& command : COMMANDS) {
            if (command.word.substr(0, word.size()) == word) {
                words.emplace_back(command.word);
            }
        }
        std::sort(words.begin(), words.end());
        break;
    case Slot::Value: {
        std::vector<std::int32_t> values;
        table.forEach([&](std::int32_t value) {
            char text[16];
            const auto end = std::to_chars(text, text + sizeof text, value).ptr;
            if (std::string_view(text, static_cast<std::size_t>(end - text)).substr(0, word.size())
                == word) {
                values.push_back(value);
            }
        });
        const std::size_t shown = std::min(values.size(), limit);
        std::partial_sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(shown),
                          values.end());
        for (std::size_t i = 0; i < shown; ++i) {
            words.push_back(std::to_string(values[i]));
        }
        result.more = values.size() - shown;
        break;
    }
    case Slot::Number: break;
    }
    if (words.size() > limit) {
        result.more += words.size() - limit;
        words.resize(limit);
    }
    result.complete = words.size() == 1 && result.more == 0;
    return result;
}

std::string commonPrefix(const std::vector<std::string>& words) {
    if (words.empty()) {
        return {};
    }
    std::string prefix = words.front();
    for (const std::string& word : words) {
        const auto mismatch = std::mismatch(prefix.begin(), prefix.end(), word.begin(), word.end());
        prefix.erase(mismatch.first, prefix.end());
    }
    return prefix;
}
