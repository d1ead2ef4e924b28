#include "shell/completion.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "shell/commands.h"
#include "shell/input.h"

namespace {

// What the loop awaits once it has read `typed`, starting where it awaits
// `awaiting`: the number of that command, or, when null, a command word. The
// very readers of the loop read it.
const Command* awaitedAfter(const Command* awaiting, std::string_view typed) {
    TextInput in(typed);
    std::string word;
    std::int32_t number = 0;
    while (true) {
        if (awaiting == nullptr) {
            if (!readWord(in, word)) {
                return nullptr;
            }
            const Command* command = findCommand(word);
            awaiting = command != nullptr && command->takesNumber ? command : nullptr;
        } else {
            while (isSpace(in.sgetc())) {
                in.sbumpc();
            }
            if (in.left() == 0) {
                return awaiting;  // the number is still to come
            }
            if (!readNumber(in, number)) {
                discardOne(in);
            }
            awaiting = nullptr;
        }
    }
}

}  // namespace

Completion complete(const Command* awaiting, std::string_view before, const IntSet& table,
                    std::size_t limit) {
    std::size_t start = before.size();
    while (start > 0 && !isSpace(before[start - 1])) {
        --start;
    }
    const std::string_view word = before.substr(start);
    Completion result;
    result.typed = word.size();
    std::vector<std::string>& words = result.words;
    const Command* command = awaitedAfter(awaiting, before.substr(0, start));
    if (command == nullptr) {
        for (const Command& candidate : COMMANDS) {
            if (candidate.word.substr(0, word.size()) == word) {
                words.emplace_back(candidate.word);
            }
        }
        std::sort(words.begin(), words.end());
    } else if (command->word != "add") {
        // Stored values, where one is looked for: not where a new one is wanted.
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
    }
    if (words.size() > limit) {
        result.more += words.size() - limit;
        words.resize(limit);
    }
    result.complete = words.size() == 1 && result.more == 0;
    return result;
}
