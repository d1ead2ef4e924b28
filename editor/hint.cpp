#include "editor/hint.h"

#include "editor/characters.h"

namespace editor {

std::string_view Hint::find(const Line& line, std::string_view text, std::size_t unchanged) {
    // No line newer than the one found began with the text: typed at its end,
    // the text is matched by none of them still, and the one found needs
    // only the bytes typed since compared.
    const bool grew = valid && unchanged >= length && text.size() >= length;
    std::size_t at = line.historySize();
    std::size_t known = 0;
    if (grew) {
        if (found == NONE) {
            length = text.size();
            return {};
        }
        at = found + 1;
        known = length;
    }
    // Every line begins with an empty text, for which none is shown.
    valid = !text.empty();
    length = text.size();
    found = NONE;
    if (text.empty()) {
        return {};
    }
    for (std::size_t i = at; i-- > 0; known = 0) {
        const std::string_view candidate = line.historyLine(i);
        if (candidate.size() > text.size()
            && candidate.substr(known, text.size() - known) == text.substr(known)) {
            found = i;
            return candidate.substr(text.size());
        }
    }
    return {};
}

std::size_t hintWord(std::string_view hint) {
    return wordEnd(hint, 0);
}

}  // namespace editor
