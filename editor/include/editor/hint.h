// The hint: the rest of the newest history line that begins with the line
// typed, shown after the cursor at the line's end for a key to take.
#pragma once

#include <cstddef>
#include <string_view>

#include "editor/line.h"

namespace editor {

class Hint {
public:
    // The hint for `text`, the line typed, from the history of `line`; empty
    // when no history line is longer than the text and begins with it, and
    // for an empty text. `unchanged`: the text begins with that many bytes of
    // the last call's (line.h's unchanged()), so that a key that types at
    // the end looks at no more than the lines it could still match.
    std::string_view find(const Line& line, std::string_view text, std::size_t unchanged);

    // The next call looks at the whole history: it may have changed, or a
    // text went by without a call.
    void reset() { valid = false; }

private:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    bool valid = false;
    std::size_t length = 0;   // of the text at the last call
    std::size_t found = NONE;  // the history line found then
};

// How much of `hint` Alt-F takes: on to the end of its next word.
std::size_t hintWord(std::string_view hint);

}  // namespace editor
