#include "editor/hint.h"

#include "editor/characters.h"

namespace editor {

std::string_view Hint::find(const Line& line, std::string_view text, std::size_t unchanged) {
    // The newest line from `from` back that is longer than `length` and
    // begins with the text's first `length` bytes, given that the one at
    // `from` matches the first `known` of them.
    const auto search = [&](std::size_t from, std::size_t length, std::size_t known) {
        for (std::size_t i = from + 1; i-- > 0; known = 0) {
            const std::string_view candidate = line.historyLine(i);
            if (candidate.size() > length
                && candidate.substr(known, length - known) == text.substr(known, length - known)) {
                return static_cast<std::uint32_t>(i);
            }
        }
        return NONE;
    };
    if (line.historySize() == 0) {
        newest.clear();
        return {};
    }
    // What was found for the lengths up to `unchanged` stands. Each length
    // after it is looked for from the line found for the one before, which
    // matches all but its last byte: no newer line can match where none did.
    newest.resize(std::min(newest.size(), unchanged + 1));
    if (newest.empty()) {
        newest.push_back(line.historySize() == 0 ? NONE : search(line.historySize() - 1, 0, 0));
    }
    while (newest.size() <= text.size()) {
        const std::size_t length = newest.size();
        newest.push_back(newest.back() == NONE ? NONE : search(newest.back(), length, length - 1));
    }
    const std::uint32_t found = newest[text.size()];
    if (text.empty() || found == NONE) {
        return {};
    }
    return line.historyLine(found).substr(text.size());
}

std::size_t hintWord(std::string_view hint) {
    return wordEnd(hint, 0);
}

}  // namespace editor
