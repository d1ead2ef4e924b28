// The hint: the rest of the newest history line that begins with the line
// typed, shown after the cursor at the line's end for a key to take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/line.h"

namespace editor {

class Hint {
public:
    // The hint for `text`, the line as it is now, from the history of
    // `line`; empty when no history line is longer than the text and begins
    // with it, and for an empty text. `unchanged`: the text begins with that
    // many bytes of the last call's (line.h's unchanged()), so that a key
    // looks at no more of the history than its change needs.
    std::string_view find(const Line& line, std::string_view text, std::size_t unchanged);

    // The history changed: the next call looks at it afresh.
    void reset() { newest.clear(); }

private:
    static constexpr std::uint32_t NONE = static_cast<std::uint32_t>(-1);
    // For each length n of the last call's text, up to its own, the newest
    // history line longer than n that begins with the text's first n bytes,
    // or NONE.
    std::vector<std::uint32_t> newest;
};

// How much of `hint` Alt-F takes: on to the end of its next word.
std::size_t hintWord(std::string_view hint);

}  // namespace editor
