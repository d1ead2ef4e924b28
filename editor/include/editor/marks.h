// Marks: the stretches of the line that the program reading it will refuse
// or skip, drawn marked as the line is typed. The editor knows nothing of what
// they mean: they come from a callback, as completion does.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace editor {

// Bytes `from` to `to` (not included) of the line are drawn marked.
struct Mark {
    std::size_t from = 0;
    std::size_t to = 0;
    friend bool operator==(const Mark&, const Mark&) = default;
};

// Brings `marks` (in order, none overlapping) from the line as it was at the
// last call to `text`, the line as it is now, which begins with `unchanged`
// bytes of the last call's; 0 at a new line. Returns a place before which
// every byte is marked as it was at the last call, so that the painter
// compares its drawing from there on only.
using MarkLine =
    std::function<std::size_t(std::string_view text, std::size_t unchanged, std::vector<Mark>& marks)>;

// What the painter draws in a style of its own: the hint, faint, after the
// text, and the marks of the text, underlined (in red where colour may be).
struct Styles {
    std::size_t hintFrom = 0;    // where the hint begins, in the text drawn
    std::size_t hintLength = 0;  // 0: no hint
    const std::vector<Mark>* marks = nullptr;
    // Every byte before this is marked as it was at the last drawing.
    std::size_t marksSame = static_cast<std::size_t>(-1);
    bool colour = true;
};

}  // namespace editor
