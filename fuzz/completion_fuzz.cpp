// Fuzz target: Tab completion against the prompt loop itself. The first byte
// says what the loop awaits where the line starts (a command word, or the
// number of add, delete or search), which of two sets is stored (a few
// values, or 400, more than a screen lists) and how many matches may be
// listed, 1 to 962; the rest is the line up to the cursor. What completion offers must be what the
// loop will read there: command words where the loop awaits one, stored
// values where delete or search awaits a number, nothing after add; each
// match begins with the word being typed, in order, within the limit.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "shell/commands.h"
#include "shell/completion.h"
#include "shell/input.h"
#include "shell/prompt_loop.h"

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "completion: %s\n", what);
        std::abort();
    }
}

// The text as the loop's input, noting what the loop awaits when it runs out.
class Noting : public TextInput {
public:
    using TextInput::TextInput;
    bool reached = false;  // false when the loop ended (at quit) before the text did
    const Command* awaited = nullptr;

private:
    int_type underflow() override {
        if (!reached) {
            reached = true;
            awaited = awaiting();
        }
        return traits_type::eof();
    }
};

class Discard : public std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// Whether `value` written in decimal begins with `word`.
bool beginsWith(std::int32_t value, std::string_view word) {
    char text[16];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string_view(text, static_cast<std::size_t>(end - text)).substr(0, word.size())
           == word;
}

// A set of `values`.
IntSet* stored(std::initializer_list<std::int32_t> values, int spread) {
    auto* table = new IntSet;
    for (const std::int32_t value : values) {
        static_cast<void>(table->add(value));
    }
    // Values that share their first digits, as many as `spread` says.
    for (int i = 1; i <= spread; ++i) {
        static_cast<void>(table->add(i));
        static_cast<void>(table->add(-i));
        static_cast<void>(table->add(i * 1000 + 7));
        static_cast<void>(table->add(i * 65537));
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static IntSet* const few = stored({-5, 1, 12, 123, 1234, 65537, INT32_MAX, INT32_MIN}, 0);
    static IntSet* const many = stored({INT32_MAX, INT32_MIN}, 100);
    if (size == 0) {
        return 0;
    }
    const IntSet* table = (data[0] & 4) != 0 ? many : few;
    const Command* awaiting = nullptr;
    switch (data[0] & 3) {
    case 1: awaiting = findCommand("add"); break;
    case 2: awaiting = findCommand("delete"); break;
    case 3: awaiting = findCommand("search"); break;
    default: break;
    }
    const std::size_t root = data[0] >> 3;
    const std::size_t limit = 1 + root * root;
    const std::string_view before(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Completion found = complete(awaiting, before, *table, limit);

    std::size_t start = before.size();
    while (start > 0 && !isSpace(before[start - 1])) {
        --start;
    }
    const std::string_view word = before.substr(start);
    check(found.typed == word.size(), "the typed word is miscounted");
    check(found.words.size() <= limit, "more matches listed than the limit");
    check(found.complete == (found.words.size() == 1 && found.more == 0), "complete is wrong");
    for (const std::string& match : found.words) {
        check(match.substr(0, word.size()) == word, "a match does not begin with the word");
    }

    // The loop's own reading of the line before the word.
    std::string text = awaiting != nullptr ? std::string(awaiting->word) + "\n" : std::string();
    text += before.substr(0, start);
    Noting in(text);
    Discard sink;
    std::ostream out(&sink);
    IntSet scratch;
    runPromptLoop(scratch, in, out);
    if (!in.reached) {
        return 0;  // the loop quit before the cursor: nothing there is read
    }
    std::size_t all = 0;
    std::int64_t last = INT64_MIN;
    if (in.awaited == nullptr) {
        for (const Command& command : COMMANDS) {
            all += command.word.substr(0, word.size()) == word ? 1U : 0U;
        }
    } else if (in.awaited->word != "add") {
        table->forEach([&](std::int32_t value) { all += beginsWith(value, word) ? 1U : 0U; });
        for (const std::string& match : found.words) {
            const std::int64_t value = std::stoll(match);
            check(value > last && table->search(static_cast<std::int32_t>(value)),
                  "values out of order, or not stored");
            last = value;
        }
    }
    check(found.words.size() + found.more == all, "not what the loop awaits there");
    if (in.awaited == nullptr) {
        for (const std::string& match : found.words) {
            check(findCommand(match) != nullptr,
                  "a command word offered where a number is awaited");
        }
    }
    return 0;
}
